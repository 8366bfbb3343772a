#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tavio {

// Which modal presentation of a title page is up: the stream sheet for one catalogue id, the
// full-screen player of a stream link with the resume fraction of the saved record, or nothing.
struct ModalViewState {
    enum class Kind { streamList, player, none };

    Kind kind = Kind::none;
    QString id;                    // streamList: the catalogue id whose streams are listed
    QUrl url;                      // player: the stream link
    std::optional<float> progress; // player: the saved record's progress; none without a record

    static ModalViewState streamList(QString id) { return {Kind::streamList, std::move(id), {}, std::nullopt}; }
    static ModalViewState player(QUrl url, std::optional<float> progress) {
        return {Kind::player, {}, std::move(url), progress};
    }
    static ModalViewState none() { return {}; }

    // The same case with equal payloads.
    bool operator==(const ModalViewState &) const = default;
};

} // namespace tavio
