#pragma once

#include <QString>

namespace tavio::ActivityOverlayView {

// What the activity overlay shows: `loading` with a text (possibly empty) or nothing (`hide`).
struct OverlayState {
    enum class Kind { loading, hide };

    Kind kind = Kind::hide;
    QString text; // the text of `loading`, shown as written

    static OverlayState loading(const QString &text) { return {Kind::loading, text}; }
    static OverlayState hide() { return {Kind::hide, {}}; }
    bool isLoading() const { return kind == Kind::loading; }
    bool operator==(const OverlayState &) const = default;
};

} // namespace tavio::ActivityOverlayView
