/*
 * Implements the stream sheet's model. fetchStreams replaces the ranked stream list from the
 * catalogue, and select turns a stream's ident into a Webshare file link that it hands to
 * onSelected. Failures of either chain go into the error subject instead of reaching the sinks.
 * The subscription made in the constructor relays those failures on the main scheduler as
 * errorReceived messages. Every chain holds the model through a QPointer, and the destructor
 * cancels the stored subscriptions first.
 */
#include "Tavio_tvOS/detail/StreamsListScreenViewModel.h"

#include "Tavio_tvOS/core/Localization.h"
#include "Tavio_tvOS/core/Log.h"
#include "Tavio_tvOS/core/ViewerMessage.h"
#include "Tavio_tvOS/detail/DetailLog.h"

#include <QPointer>

namespace tavio {

using MirelKit::VxVideoStream;
using MirelKit::VxVideoStreams;
using platform::Error;
using WSKit::WSStreamModel;

const QString StreamsListScreenViewModel::kEmptyStateKey =
    QStringLiteral("We did not find any streams? 😟 \n If you are in TV Shows try to pick some episode. ");

// The number is the case's position in Kind, so missingDataForFetchStreams reads "error 2".
QString StreamsListScreenViewModel::VLCViewModelError::description() const {
    return QStringLiteral("The operation couldn’t be completed. (Tavio.StreamsListScreen.ViewModel.VLCViewModelError "
                          "error %1.)")
        .arg(int(kind));
}

StreamsListScreenViewModel::StreamsListScreenViewModel(QString showID, OnSelected onSelected, QObject *parent)
    : QObject(parent), m_showID(std::move(showID)), m_onSelected(std::move(onSelected)) {
    // A delivery queued on the main scheduler can still run after the model is gone; the weak
    // pointer makes it do nothing then.
    QPointer<StreamsListScreenViewModel> weak(this);
    errorPublisher()
        .sink([weak](const Error &error) {
            if (weak)
                Q_EMIT weak->errorReceived(viewerMessage(error));
        })
        .store(m_cancelables);
}

StreamsListScreenViewModel::~StreamsListScreenViewModel() {
    // Cancelling first keeps any running request from delivering into a model that is being
    // destroyed.
    m_cancelables.clear();
    qCInfo(lcDetail).noquote() << "[DEINIT] Streams";
}

QStringList StreamsListScreenViewModel::streamLabels() const {
    QStringList labels;
    labels.reserve(m_videoStreams.size());
    for (const VxVideoStream &stream : m_videoStreams)
        labels.append(stream.getStreamInfo(false));
    return labels;
}

QString StreamsListScreenViewModel::emptyText() const {
    return sharedText(kEmptyStateKey);
}

platform::Publisher<Error> StreamsListScreenViewModel::errorPublisher() const {
    return m_errorSubject.publisher().receiveOn(platform::mainScheduler());
}

void StreamsListScreenViewModel::fetchStreams() {
    QPointer<StreamsListScreenViewModel> weak(this);
    // The subject is captured by value rather than through the model, so the error handler does
    // not need the model to be alive; the handler then ends the chain empty, so the sink never
    // sees a failure.
    const auto errors = m_errorSubject;
    m_vxService->getStreams(m_showID)
        .catchError([errors](const Error &error) {
            errors.send(error);
            return platform::Empty<VxVideoStreams>();
        })
        .sink([weak](const VxVideoStreams &streams) {
            if (!weak)
                return;
            // The list is replaced, not merged, so the answer that arrives last wins.
            weak->m_videoStreams = streams.getSortedData();
            Q_EMIT weak->videoStreamsChanged();
        })
        .store(m_cancelables);
}

void StreamsListScreenViewModel::select(const VxVideoStream &stream) {
    QPointer<StreamsListScreenViewModel> weak(this);
    const auto errors = m_errorSubject;
    // A stream without an ident fails at once with streamDoesNotHaveIdent and takes the same error
    // path as a failed Webshare lookup.
    const platform::Publisher<WSStreamModel> link =
        stream.ident()
            ? m_webshare->getStream(*stream.ident())
            : platform::Fail<WSStreamModel>(VLCViewModelError{VLCViewModelError::Kind::streamDoesNotHaveIdent});
    link.catchError([errors](const Error &error) {
            errors.send(error);
            return platform::Empty<WSStreamModel>();
        })
        .compactMap([weak](const WSStreamModel &answer) -> std::optional<QUrl> {
            if (!weak)
                return std::nullopt;
            // Only an http(s) link reaches the player; the link itself is signed and never logged.
            std::optional<QUrl> url = answer.createLink();
            if (!url)
                Log::write(QStringLiteral("Streams: the file link answer holds no playable web address"));
            return url;
        })
        .sink([weak](const QUrl &url) {
            if (weak && weak->m_onSelected)
                weak->m_onSelected(url);
        })
        .store(m_cancelables);
    // The signal is sent only when a real lookup starts, so no player is prepared for a stream
    // that fails immediately.
    if (stream.ident())
        Q_EMIT linkRequested();
}

void StreamsListScreenViewModel::selectAt(int index) {
    // An index outside the list, for example -1 or the list's size, does nothing.
    if (index >= 0 && index < m_videoStreams.size())
        select(m_videoStreams.at(index));
}

} // namespace tavio
