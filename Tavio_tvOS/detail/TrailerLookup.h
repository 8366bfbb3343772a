#pragma once

#include "Tavio_tvOS/core/AppState.h"
#include "Tavio_tvOS/core/DependencyManager.h"
#include "platform/Result.h"
#include "platform/YouTubeExtractor.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavio {

// The trailer button of a title page: turns the title's YouTube trailer link into a playable stream
// URL through the extractor and holds it in `playingTrailer`, which presents the trailer player.
// While a lookup runs the app-wide activity overlay shows "Getting trailer video..."; every way a
// lookup ends hides it again (also a link without an id, an answer without a stream, and this object
// going away mid-lookup). A lookup belongs to the title page it was asked on: Menu while it runs,
// and the viewer leaving the page meanwhile, call it off; the extractor is stopped with whatever it
// started, and an answer that comes anyway is dropped. A failed lookup (offline, no extractor) leaves
// a plain text for the viewer in `errorMessage` for the error alert, and the extractor's own text in
// the log. Nothing is cached: every press asks again. Main thread.
class TrailerLookup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the title page's info panel")
    Q_PROPERTY(bool hasTrailer READ hasTrailer CONSTANT)
    Q_PROPERTY(QUrl playingTrailer READ playingTrailer NOTIFY playingTrailerChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool lookingUp READ lookingUp NOTIFY lookingUpChanged)

public:
    static const QString kLoadingText;

    // `trailer`: the title's trailer link. The extractor must outlive this object.
    explicit TrailerLookup(std::optional<QString> trailer,
                           platform::YouTubeClient &extractor = platform::YouTubeClient::shared(),
                           QObject *parent = nullptr);
    ~TrailerLookup() override;

    // The video id of a trailer link: everything after its first "=", unchanged; none without one.
    static std::optional<QString> videoId(const QString &trailer);

    bool hasTrailer() const { return m_trailer.has_value(); }
    QUrl playingTrailer() const { return m_playingTrailer; }
    // The description of the last failed lookup; empty once the alert is dismissed.
    QString errorMessage() const { return m_errorMessage; }
    // A lookup is waiting for the extractor's answer.
    bool lookingUp() const { return !m_running.isEmpty(); }

    // The trailer button: looks the trailer up and, on success, plays it.
    Q_INVOKABLE void playTrailer();
    // The lookup; `completion` runs once for an answer with a stream URL or an error.
    void getTrailerURL(std::function<void(const platform::Result<QUrl> &)> completion);
    // Calls off the lookups that run: their extractors stop, their answers are dropped, the overlay
    // goes. False when none was running.
    Q_INVOKABLE bool cancel();
    // The trailer player was closed.
    Q_INVOKABLE void dismissTrailer();
    // The error alert was dismissed.
    Q_INVOKABLE void clearError();

Q_SIGNALS:
    void playingTrailerChanged();
    void errorMessageChanged();
    void lookingUpChanged();

private:
    void hideOverlay();
    void setErrorMessage(const QString &message);

    Inject<AppState> m_appState;
    const std::optional<QString> m_trailer;
    platform::YouTubeClient &m_extractor;
    QUrl m_playingTrailer;
    QString m_errorMessage;
    QList<std::shared_ptr<platform::YouTubeOperation>> m_running;
};

} // namespace tavio
