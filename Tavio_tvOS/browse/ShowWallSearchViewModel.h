#pragma once

#include "Tavio_tvOS/browse/ShowWallViewModeling.h"

#include <functional>

namespace tavio {

// The search results in the shape of a wall feed: a copy of the results and the loading flag, no
// heading, and the last result as threshold, so the next page is asked for when the last card comes
// on screen. The search screen keeps one and refreshes it with every change of the search.
class ShowWallSearchViewModel : public ShowWallViewModeling {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The search screen builds its wall feed.")

public:
    ShowWallSearchViewModel(const QList<MirelKit::VxShow> &data, bool isLoading, std::function<void()> onFetchNextShows,
                            QObject *parent = nullptr);

    QString title() const override { return {}; }
    void fetchNextShows() override;

    // A new copy of the results and the flag; the threshold becomes the last result.
    void update(const QList<MirelKit::VxShow> &data, bool isLoading);

private:
    std::function<void()> m_onFetchNextShows;
};

} // namespace tavio
