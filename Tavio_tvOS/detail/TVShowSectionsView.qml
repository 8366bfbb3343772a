import QtQuick
import Tavio

// The TV-show part of a title page: the episodes of the selected season (once a season is
// selected) above the row of seasons. Load failures show in the shared error alert.
// The page moves the focus between the two rows (`rows`, top to bottom).
Column {
    id: root

    required property TVShowSectionsViewModel viewModel
    required property SeasonsSectionModel seasonsModel
    required property EpisodesSectionModel episodesModel
    readonly property var rows: [episodes, seasons]

    width: parent ? parent.width : 1920

    EpisodesSectionView {
        id: episodes
        objectName: "episodesSection"
        visible: root.viewModel.hasSelectedSeason
        model: root.episodesModel
    }
    SeasonsSectionView {
        id: seasons
        objectName: "seasonsSection"
        model: root.seasonsModel
    }

    ErrorAlert {
        message: root.viewModel.errorMessage
        onDismissed: root.viewModel.clearError()
    }
}
