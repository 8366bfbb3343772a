#pragma once

#include "MirelKit/VxShow.h"
#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/DependencyManager.h"
#include "Tavio_tvOS/detail/TrailerLookup.h"

#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavio {

// What the fanart header and its info panel show of a title, as texts and sized artwork URLs
// (following the viewer's image qualities), and the panel's trailer lookup. Every text is the
// title's own, shown as written; a missing one is the empty text.
class FanartInfoPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the title page")
    Q_PROPERTY(QUrl fanartUrl READ fanartUrl NOTIFY imagesChanged)
    Q_PROPERTY(QUrl logoUrl READ logoUrl NOTIFY imagesChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString yearLine READ yearLine CONSTANT)
    Q_PROPERTY(QString desc READ desc CONSTANT)
    Q_PROPERTY(QString audio READ audio CONSTANT)
    Q_PROPERTY(QString subtitles READ subtitles CONSTANT)
    Q_PROPERTY(QString genres READ genres CONSTANT)
    // [{key, value}], sorted by key: "CSFD", "IMDB", "TMDB", "TRAKT" where present.
    Q_PROPERTY(QVariantList ratings READ ratings CONSTANT)
    Q_PROPERTY(tavio::TrailerLookup *trailer READ trailer CONSTANT)

public:
    explicit FanartInfoPanelModel(MirelKit::VxShow show, QObject *parent = nullptr);

    // The backdrop at the detail fanart quality; empty without one.
    QUrl fanartUrl() const;
    // The clear logo at the preferred image quality; empty when none can be sized (the title shows).
    QUrl logoUrl() const;
    QString title() const { return m_show.title(); }
    // Year, " - ", duration; each missing part empty.
    QString yearLine() const;
    QString desc() const { return m_show.desc().value_or(QString()); }
    QString audio() const { return m_show.audioDescription().value_or(QString()); }
    QString subtitles() const { return m_show.subtitlesDescription().value_or(QString()); }
    QString genres() const { return m_show.genresDescription().value_or(QString()); }
    QVariantList ratings() const;
    TrailerLookup *trailer() const { return m_trailer; }

Q_SIGNALS:
    void imagesChanged();

private:
    Inject<AppState> m_appState;
    const MirelKit::VxShow m_show;
    TrailerLookup *m_trailer; // a child
};

} // namespace tavio
