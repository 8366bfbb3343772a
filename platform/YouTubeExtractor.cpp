#include "platform/YouTubeExtractor.h"

#include "platform/ChildProcess.h"
#include "platform/Config.h"
#include "platform/TextIsolation.h"
#include "platform/WebUrl.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace platform {

namespace {

QMutex apiKeyMutex;
QString &apiKeyStorage() {
    static QString key;
    return key;
}

// The last line yt-dlp wrote to its error output, shortened: why it failed.
QString lastLine(const QByteArray &output) {
    const QList<QByteArray> lines = output.trimmed().split('\n');
    QString line = lines.isEmpty() ? QString() : QString::fromUtf8(lines.last()).trimmed();
    if (line.size() > 300)
        line = line.left(300) + QStringLiteral("…");
    return line;
}

// One run of yt-dlp. It lives until it has answered or was cancelled, whoever holds its handle.
class YtDlpRun final : public QObject {
public:
    YtDlpRun(const QString &identifier, YouTubeClient::Completion completion)
        : m_identifier(identifier), m_completion(std::move(completion)) {}

    void start(const QString &program, const QStringList &arguments, std::chrono::milliseconds timeLimit) {
        m_program = program;
        m_process->setProgram(program);
        m_process->setArguments(arguments);
        m_process->setStandardInputFile(QProcess::nullDevice());
        m_tree.emplace(*m_process);
        // A start can fail inside start() (no descriptors left for the pipes, no process to be had):
        // the failure is taken on a later turn, once start() has returned and let go of what it held.
        connect(
            m_process, &QProcess::errorOccurred, this,
            [this](QProcess::ProcessError error) {
                if (error == QProcess::FailedToStart)
                    finish(std::nullopt, YouTubeError{YouTubeError::Kind::notInstalled, m_program});
            },
            Qt::QueuedConnection);
        // Both outputs are read as they come, so that what the child writes is counted and bounded.
        connect(m_process, &QProcess::readyReadStandardOutput, this,
                [this] { take(m_output, QProcess::StandardOutput); });
        connect(m_process, &QProcess::readyReadStandardError, this,
                [this] { take(m_errors, QProcess::StandardError); });
        connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
            take(m_output, QProcess::StandardOutput);
            take(m_errors, QProcess::StandardError);
            if (m_ended)
                return;
            if (status != QProcess::NormalExit || exitCode != 0) {
                finish(std::nullopt, YouTubeError{YouTubeError::Kind::failed, lastLine(m_errors)});
                return;
            }
            Result<YouTubeVideo> video = YtDlpClient::videoFrom(m_output, m_identifier);
            if (video.ok())
                finish(std::move(video).value(), std::nullopt);
            else
                finish(std::nullopt, video.error());
        });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this, timeLimit] {
            finish(std::nullopt, YouTubeError{YouTubeError::Kind::timedOut,
                                              QStringLiteral("%1 s").arg(double(timeLimit.count()) / 1000)});
        });
        m_timer.start(timeLimit);
        // The app's quit ends the lookup with the event loop, before any teardown that could wait, and
        // waits for the child it killed: no turn of the loop comes to reap it before the teardown.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
            const QPointer<QProcess> process = m_process;
            end();
            if (process && process->state() != QProcess::NotRunning)
                process->waitForFinished(kQuitWaitMs);
        });
        m_process->start();
        m_tree->started(*m_process);
    }

    void cancel() { end(); }

    // Ends without a process.
    void fail(YouTubeError error) { finish(std::nullopt, std::move(error)); }

private:
    // Reads what the child wrote on `channel` into `into`; of the error output only the end is kept,
    // for its last line. Past the limit on both together the child is ended.
    void take(QByteArray &into, QProcess::ProcessChannel channel) {
        if (m_ended)
            return;
        m_process->setReadChannel(channel);
        const QByteArray bytes = m_process->readAll();
        m_written += bytes.size();
        if (m_written > YtDlpClient::kMaxOutputBytes) {
            finish(std::nullopt,
                   YouTubeError{YouTubeError::Kind::tooMuchOutput,
                                QStringLiteral("%1 MB").arg(YtDlpClient::kMaxOutputBytes / (1024 * 1024))});
            return;
        }
        into += bytes;
        if (channel == QProcess::StandardError && into.size() > kErrorTailBytes)
            into.remove(0, into.size() - kErrorTailBytes);
    }

    // Answers on a later turn of the event loop, so never inside getVideo().
    void finish(std::optional<YouTubeVideo> video, std::optional<Error> error) {
        if (m_ended)
            return;
        auto completion = std::move(m_completion);
        end();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [completion, video = std::move(video), error = std::move(error)] {
                if (completion)
                    completion(video, error);
            },
            Qt::QueuedConnection);
    }
    void end() {
        if (m_ended)
            return;
        m_ended = true;
        m_completion = nullptr;
        m_timer.stop();
        // Whatever the child started is killed, however the run ended (an answer included), and so is
        // the child while it runs; it is reaped when it has gone, without waiting for it here: its
        // process object outlives this run until then (or until the application goes). (This may run
        // inside one of the process's own signals: it is deleted later, never here.)
        m_process->disconnect(this);
        if (m_tree)
            m_tree->end(*m_process);
        if (m_process->state() == QProcess::NotRunning) {
            m_process->deleteLater();
        } else {
            m_process->setParent(QCoreApplication::instance());
            connect(m_process, &QProcess::finished, m_process, &QObject::deleteLater);
            connect(m_process, &QProcess::errorOccurred, m_process, [process = m_process](QProcess::ProcessError e) {
                if (e == QProcess::FailedToStart)
                    process->deleteLater();
            });
        }
        m_process = nullptr;
        deleteLater();
    }

    static constexpr qsizetype kErrorTailBytes = 64 * 1024;
    // A killed child is gone in a moment; one held in the kernel longer is left to the teardown.
    static constexpr int kQuitWaitMs = 5000;

    QString m_identifier;
    QString m_program;
    YouTubeClient::Completion m_completion;
    QProcess *m_process = new QProcess(this);
    std::optional<ChildTree> m_tree; // from start()
    QByteArray m_output;
    QByteArray m_errors; // the end of the error output
    qint64 m_written = 0;
    QTimer m_timer;
    bool m_ended = false;
};

class YtDlpOperation final : public YouTubeOperation {
public:
    explicit YtDlpOperation(YtDlpRun *run) : m_run(run) {}
    void cancel() override {
        if (m_run)
            m_run->cancel();
    }

private:
    QPointer<YtDlpRun> m_run;
};

} // namespace

QString YouTubeError::description() const {
    switch (kind) {
    case Kind::notInstalled:
        return QStringLiteral("The trailer extractor could not be started (program \"%1\"). Is yt-dlp installed?")
            .arg(detail);
    case Kind::timedOut:
        return QStringLiteral("The trailer extractor did not answer within %1.").arg(detail);
    case Kind::failed:
        // What yt-dlp said is outside text: isolated where it could turn the line's direction.
        return QStringLiteral("The trailer extractor failed: %1").arg(isolated(detail));
    case Kind::unreadableAnswer:
        return QStringLiteral("The trailer extractor gave an answer that cannot be read: %1").arg(isolated(detail));
    case Kind::noSite:
        return QStringLiteral("No video site is set for trailers (\"youtube\" under [services] in the configuration).");
    case Kind::tooMuchOutput:
        return QStringLiteral("The trailer extractor wrote more than %1 and was stopped.").arg(detail);
    }
    return {};
}

void YouTubeClient::setAPIKey(const QString &key) {
    QMutexLocker lock(&apiKeyMutex);
    apiKeyStorage() = key;
}

QString YouTubeClient::apiKey() {
    QMutexLocker lock(&apiKeyMutex);
    return apiKeyStorage();
}

YouTubeClient &YouTubeClient::shared() {
    static YtDlpClient client;
    return client;
}

YtDlpClient::YtDlpClient(QString program, std::chrono::milliseconds timeLimit)
    : m_program(std::move(program)), m_timeLimit(timeLimit) {}

QString YtDlpClient::program() const {
    if (!m_program.isEmpty())
        return m_program;
    const QString configured = Config::value(QStringLiteral("trailer/extractor"));
    return configured.isEmpty() ? QStringLiteral("yt-dlp") : configured;
}

QStringList YtDlpClient::arguments(const QUrl &site, const QString &identifier) {
    QString base = site.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString url = base + QStringLiteral("/watch?v=") + QString::fromLatin1(QUrl::toPercentEncoding(identifier));
    return {QStringLiteral("--ignore-config"),
            QStringLiteral("--no-warnings"),
            QStringLiteral("--no-playlist"),
            QStringLiteral("--dump-single-json"),
            QStringLiteral("--"),
            url};
}

std::optional<QUrl> YtDlpClient::streamURL(const QJsonObject &info) {
    const QJsonArray formats = info.value(QLatin1String("formats")).toArray();
    const auto text = [](const QJsonObject &format, const char *key) -> std::optional<QString> {
        const QJsonValue value = format.value(QLatin1String(key));
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    };
    for (const QJsonValue &value : formats) {
        const QJsonObject format = value.toObject();
        if (!text(format, "protocol").value_or(QString()).startsWith(QLatin1String("m3u8")))
            continue;
        if (auto url = webURL(text(format, "manifest_url")))
            return url;
        if (auto url = webURL(text(format, "url")))
            return url;
    }
    for (const char *tag : {"22", "18", "36"}) {
        for (const QJsonValue &value : formats) {
            const QJsonObject format = value.toObject();
            if (text(format, "format_id") != QLatin1String(tag))
                continue;
            if (auto url = webURL(text(format, "url")))
                return url;
        }
    }
    return std::nullopt;
}

Result<YouTubeVideo> YtDlpClient::videoFrom(const QByteArray &answer, const QString &identifier) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &parseError);
    if (!document.isObject())
        return YouTubeError{YouTubeError::Kind::unreadableAnswer, parseError.error != QJsonParseError::NoError
                                                                      ? parseError.errorString()
                                                                      : QStringLiteral("no JSON object")};
    const QJsonObject info = document.object();
    const QString id = info.value(QLatin1String("id")).toString(identifier);
    return YouTubeVideo{id, streamURL(info)};
}

std::shared_ptr<YouTubeOperation> YtDlpClient::getVideo(const QString &identifier, Completion completion) {
    auto *run = new YtDlpRun(identifier, std::move(completion));
    auto operation = std::make_shared<YtDlpOperation>(run);
    const QUrl site = Config::serviceBase(QStringLiteral("youtube"));
    if (site.isEmpty())
        run->fail(YouTubeError{YouTubeError::Kind::noSite, {}});
    else
        run->start(program(), arguments(site, identifier), m_timeLimit);
    return operation;
}

} // namespace platform
