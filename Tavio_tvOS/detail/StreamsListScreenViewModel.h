#pragma once

#include "MirelKit/Vx2Service.h"
#include "Tavio_tvOS/core/AppData.h"
#include "Tavio_tvOS/core/DependencyManager.h"
#include "platform/Publisher.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tavio {

// The stream sheet's model: the streams of one catalogue item (a movie or an episode) in the kit's
// ranking, and the press of one, which asks Webshare for its file link and hands the playable URL
// to `onSelected`. Failures go to the error subject, which the screen shows in the shared alert.
// Main thread; every answer holds the model weakly, so a late one does nothing once it is gone.
class StreamsListScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the title page for its stream sheet")
    Q_PROPERTY(QString showID READ showID CONSTANT)
    // One line per ranked stream, never with the selection mark.
    Q_PROPERTY(QStringList streamLabels READ streamLabels NOTIFY videoStreamsChanged)
    // What the sheet shows while it has no streams.
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)

public:
    struct VLCViewModelError {
        enum class Kind { streamDoesNotHaveIdent, missingDataForFetchSubtitles, missingDataForFetchStreams };
        Kind kind = Kind::streamDoesNotHaveIdent;
        // No text of its own: the generic description of an error of this type and case.
        QString description() const;
        bool operator==(const VLCViewModelError &) const = default;
    };
    using OnSelected = std::function<void(const QUrl &)>;

    // The empty-state key, shown as written unless the string table has an entry for it.
    static const QString kEmptyStateKey;

    // Resolves the catalogue and Webshare services; starts no request.
    StreamsListScreenViewModel(QString showID, OnSelected onSelected, QObject *parent = nullptr);
    // Prints "[DEINIT] Streams"; whatever is still running delivers nothing.
    ~StreamsListScreenViewModel() override;

    const QString &showID() const { return m_showID; }
    const QList<MirelKit::VxVideoStream> &videoStreams() const { return m_videoStreams; }
    QStringList streamLabels() const;
    QString emptyText() const;

    // The error subject delivered on the main thread; a new chain at each call.
    platform::Publisher<platform::Error> errorPublisher() const;

    // Loads the streams again; the answer that arrives last replaces the list.
    Q_INVOKABLE void fetchStreams();
    // Looks up the stream's link; each press its own lookup.
    void select(const MirelKit::VxVideoStream &stream);
    Q_INVOKABLE void selectAt(int index);

Q_SIGNALS:
    void videoStreamsChanged();
    // A stream's link is being asked for: whoever plays it may get ready meanwhile.
    void linkRequested();
    // Each error of errorPublisher(), as the viewer reads it.
    void errorReceived(const QString &message);

private:
    QList<MirelKit::VxVideoStream> m_videoStreams;
    Inject<MirelKit::Vx2Service> m_vxService;
    Inject<WSKit::WebshareService> m_webshare;
    const QString m_showID;
    const OnSelected m_onSelected;
    platform::PassthroughSubject<platform::Error> m_errorSubject;
    platform::CancellableSet m_cancelables;
};

} // namespace tavio
