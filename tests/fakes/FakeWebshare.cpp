/*
 * Fakes a webshare-style file host on top of a FakeService. Six POST routes check form fields from
 * the request body against accounts and login tokens kept in a shared State, and answer with XML.
 * Before doing that, each route looks for a scripted reply or a one-shot delay set for its path.
 * Files are served through FakeService::serveFile under "/range/", with their links recorded by
 * ident. Tokens can be kept in a JSON file, whose existing entries are loaded first.
 * setupWebshareService builds the sample run's host: a demo account, an 8 MiB speed-test file and
 * every readable file of a media directory.
 */
#include "tests/fakes/FakeWebshare.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QMutex>
#include <QTemporaryFile>
#include <QUrlQuery>
#include <QUuid>
#include <QXmlStreamWriter>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace fakes {

// Shared by the FakeWebshare object and the route handlers, which run on the service's thread
// while configuration may come from others; every field is read and written with the mutex held.
struct FakeWebshare::State {
    mutable QMutex mutex;
    QUrl base;
    QList<Account> accounts;
    QHash<QString, QString> links;       // ident -> link
    QHash<QString, QString> tokenOwners; // token -> username
    QHash<QByteArray, Reply> scripts;    // path -> scripted answer
    QHash<QByteArray, int> delays;       // path -> delay of its next answer, ms
    QString tokenFile;                   // where the tokens are kept; empty: in memory only
    // Set after the first symlink warning, so the log mentions the link once however often it is
    // refused.
    bool linkRefusalSaid = false;

    // Returns the first match in insertion order. The email is compared only when it is non-empty,
    // so an empty field matches only an account whose username is empty.
    std::optional<Account> account(const QString &nameOrEmail) const {
        for (const Account &a : accounts) {
            if (a.username == nameOrEmail || (!a.email.isEmpty() && a.email == nameOrEmail))
                return a;
        }
        return std::nullopt;
    }

    // false, said in the log the first time, when `path` is a symbolic link; call with the mutex held.
    bool refuseLink(const QString &path) {
        if (!QFileInfo(path).isSymLink())
            return false;
        if (!linkRefusalSaid)
            qWarning("sample webshare: %s is a symbolic link; its tokens are not read or written there",
                     qPrintable(path));
        linkRefusalSaid = true;
        return true;
    }

    // Rewrites the token file (owner-only, replaced whole); call with the mutex held. A new file is
    // renamed over the old one, which replaces a link put there meanwhile instead of writing through it.
    bool saveTokens() {
        // Without a token file, tokens live in memory only and saving counts as success.
        if (tokenFile.isEmpty())
            return true;
        if (refuseLink(tokenFile))
            return false;
        QJsonObject owners;
        for (auto it = tokenOwners.cbegin(); it != tokenOwners.cend(); ++it)
            owners.insert(it.key(), it.value());
        // The temporary file sits in the token file's own directory, so the rename below stays
        // inside one directory.
        QTemporaryFile file(tokenFile + QStringLiteral(".XXXXXX")); // created owner-only
        // fsync before the rename, so the data is on disk before it takes the token file's name; a
        // failure here leaves the old file untouched.
        if (!file.open() || file.write(QJsonDocument(owners).toJson()) < 0 || !file.flush() ||
            ::fsync(file.handle()) != 0)
            return false;
        if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(tokenFile).constData()) != 0)
            return false;
        // Auto-removal stays on for every failure path, so a failed write or rename leaves no
        // temporary file behind.
        file.setAutoRemove(false);
        return true;
    }
};

namespace {

// Fields come from the form-encoded body, not the URL query. They are fully decoded ("%40" becomes
// "@"), and a missing key gives an empty string.
QString field(const RecordedRequest &request, const QString &key) {
    return QUrlQuery(QString::fromUtf8(request.body)).queryItemValue(key, QUrl::FullyDecoded);
}

// Tells a present but empty field from a missing one, which field() cannot.
bool hasField(const RecordedRequest &request, const QString &key) {
    return QUrlQuery(QString::fromUtf8(request.body)).hasQueryItem(key);
}

} // namespace

// The base URL is taken once here, so links made by addFile carry the port the service had at
// construction.
FakeWebshare::FakeWebshare(FakeService &service) : m_service(service), m_state(std::make_shared<State>()) {
    m_state->base = service.baseUrl();
    // Each route captures this shared pointer, so State outlives the FakeWebshare object, as it
    // must for setupWebshareService, whose local object is gone while the service keeps answering.
    const auto state = m_state;

    // Each route answers a scripted reply when one is set, else as the host would.
    const auto install = [&service, state](const char *path, std::function<Reply(const RecordedRequest &)> real) {
        const QByteArray key(path);
        // Only POST is routed; any other method on these paths falls to the service's 404.
        service.route("POST", key, [state, key, real](const RecordedRequest &request) {
            std::optional<Reply> reply;
            {
                QMutexLocker lock(&state->mutex);
                // The scripted reply is copied under the lock, and the lock is released before
                // real() runs: every real handler takes the same non-recursive mutex and would
                // deadlock otherwise.
                if (const auto it = state->scripts.constFind(key); it != state->scripts.cend())
                    reply = *it;
            }
            if (!reply)
                reply = real(request);
            QMutexLocker lock(&state->mutex);
            // take() removes the delay, so it holds for one answer only, scripted or real alike.
            if (const int delay = state->delays.take(key); delay > 0)
                reply->delayed(delay);
            return *reply;
        });
    };

    install(kSalt, [state](const RecordedRequest &request) {
        QMutexLocker lock(&state->mutex);
        const std::optional<Account> account = state->account(field(request, QStringLiteral("username_or_email")));
        if (!account)
            return fatal(QStringLiteral("SALT_FATAL_1"), QStringLiteral("User not found."));
        return xmlReply({{QStringLiteral("status"), QStringLiteral("OK")}, {QStringLiteral("salt"), account->salt}});
    });

    install(kLogin, [state](const RecordedRequest &request) {
        QMutexLocker lock(&state->mutex);
        const std::optional<Account> account = state->account(field(request, QStringLiteral("username_or_email")));
        // The password field is compared verbatim with the stored hash, so the client must send
        // the salted hash, not the password.
        if (!account || field(request, QStringLiteral("password")) != account->passwordHash)
            return fatal(QStringLiteral("LOGIN_FATAL_1"), QStringLiteral("Wrong username or password."));
        // Each login mints a fresh token and leaves earlier ones valid, so one account can hold
        // several tokens.
        const QString token = QUuid::createUuid().toString(QUuid::Id128);
        state->tokenOwners.insert(token, account->username);
        state->saveTokens();
        return xmlReply({{QStringLiteral("status"), QStringLiteral("OK")}, {QStringLiteral("token"), token}});
    });

    install(kFileLink, [state](const RecordedRequest &request) {
        QMutexLocker lock(&state->mutex);
        // The token is checked before the file, so a bad token gets FILE_LINK_FATAL_1 even for an
        // unknown ident; download_type must be exactly "video_stream".
        if (!state->tokenOwners.contains(field(request, QStringLiteral("wst"))))
            return fatal(QStringLiteral("FILE_LINK_FATAL_1"), QStringLiteral("Access denied."));
        const QString link = state->links.value(field(request, QStringLiteral("ident")));
        if (link.isEmpty() || field(request, QStringLiteral("download_type")) != QLatin1String("video_stream"))
            return fatal(QStringLiteral("FILE_LINK_FATAL_2"), QStringLiteral("File not found."));
        return xmlReply({{QStringLiteral("status"), QStringLiteral("OK")}, {QStringLiteral("link"), link}});
    });

    install(kUserData, [state](const RecordedRequest &request) {
        QMutexLocker lock(&state->mutex);
        const QString owner = state->tokenOwners.value(field(request, QStringLiteral("wst")));
        // A token whose owner has no account, such as one loaded from the file for a user never
        // added, is denied. device_uuid must be present but may be empty. The remaining fields are
        // fixed values.
        const std::optional<Account> account = owner.isEmpty() ? std::nullopt : state->account(owner);
        if (!account || !hasField(request, QStringLiteral("device_uuid")))
            return fatal(QStringLiteral("USER_DATA_FATAL_1"), QStringLiteral("Access denied."));
        return xmlReply({{QStringLiteral("status"), QStringLiteral("OK")},
                         {QStringLiteral("id"), QStringLiteral("731946")},
                         {QStringLiteral("ident"), QStringLiteral("k7ln2x9q")},
                         {QStringLiteral("username"), account->username},
                         {QStringLiteral("email"), account->email},
                         {QStringLiteral("points"), QStringLiteral("12")},
                         {QStringLiteral("files"), QStringLiteral("3")},
                         {QStringLiteral("bytes"), QStringLiteral("1572864000")},
                         {QStringLiteral("score_files"), QStringLiteral("0")},
                         {QStringLiteral("score_bytes"), QStringLiteral("0")},
                         {QStringLiteral("private_files"), QStringLiteral("1")},
                         {QStringLiteral("private_bytes"), QStringLiteral("524288000")},
                         {QStringLiteral("private_space"), QStringLiteral("10737418240")},
                         {QStringLiteral("tester"), QStringLiteral("0")},
                         {QStringLiteral("vip"), QStringLiteral("1")},
                         {QStringLiteral("vip_days"), QStringLiteral("27")},
                         {QStringLiteral("vip_hours"), QStringLiteral("651")},
                         {QStringLiteral("vip_minutes"), QStringLiteral("39060")},
                         {QStringLiteral("vip_until"), QStringLiteral("2031-03-14 18:25:07")},
                         {QStringLiteral("terms_version"), QStringLiteral("4")},
                         {QStringLiteral("email_verified"), QStringLiteral("1")}});
    });

    install(kLogout, [state](const RecordedRequest &request) {
        QMutexLocker lock(&state->mutex);
        // remove() returns how many entries went; zero means the token was unknown.
        if (!state->tokenOwners.remove(field(request, QStringLiteral("wst"))))
            return fatal(QStringLiteral("LOGOUT_FATAL_1"), QStringLiteral("Access denied."));
        state->saveTokens();
        return xmlReply({{QStringLiteral("status"), QStringLiteral("OK")}});
    });

    // Not part of the real API: lets a test or the viewer of the sample run expire a login.
    install(kExpireToken, [state](const RecordedRequest &request) {
        QMutexLocker lock(&state->mutex);
        qsizetype count = 0;
        // With wst given, exactly that token goes, so count is 0 or 1. Without wst, all tokens are
        // cleared and count is how many there were.
        if (hasField(request, QStringLiteral("wst"))) {
            count = state->tokenOwners.remove(field(request, QStringLiteral("wst")));
        } else {
            count = state->tokenOwners.size();
            state->tokenOwners.clear();
        }
        state->saveTokens();
        return xmlReply(
            {{QStringLiteral("status"), QStringLiteral("OK")}, {QStringLiteral("count"), QString::number(count)}});
    });
}

void FakeWebshare::addAccount(const Account &account) {
    QMutexLocker lock(&m_state->mutex);
    // Duplicates are kept; lookups find the first one added.
    m_state->accounts.append(account);
}

void FakeWebshare::addFile(const QString &ident, const QString &name, const QByteArray &data,
                           const QByteArray &contentType) {
    // The name is percent-encoded because FakeService matches raw paths: "my clip.mp4" is served
    // at "/range/my%20clip.mp4". Adding the same ident again replaces its link.
    const QByteArray path = "/range/" + QUrl::toPercentEncoding(name);
    m_service.serveFile(path, data, true, contentType);
    QMutexLocker lock(&m_state->mutex);
    m_state->links.insert(ident, m_state->base.toString() + QString::fromLatin1(path));
}

QString FakeWebshare::linkFor(const QString &ident) const {
    QMutexLocker lock(&m_state->mutex);
    return m_state->links.value(ident);
}

void FakeWebshare::script(const QByteArray &path, const Reply &reply) {
    QMutexLocker lock(&m_state->mutex);
    // A script replaces the previous one for its path and lasts until clearScripts; delayNext, by
    // contrast, is taken by a single answer. The path must match a route constant byte for byte.
    m_state->scripts.insert(path, reply);
}

void FakeWebshare::delayNext(const QByteArray &path, int ms) {
    QMutexLocker lock(&m_state->mutex);
    m_state->delays.insert(path, ms);
}

void FakeWebshare::clearScripts() {
    QMutexLocker lock(&m_state->mutex);
    m_state->scripts.clear();
    m_state->delays.clear();
}

QStringList FakeWebshare::activeTokens() const {
    QMutexLocker lock(&m_state->mutex);
    // In QHash order, which is unspecified.
    return m_state->tokenOwners.keys();
}

void FakeWebshare::revokeToken(const QString &token) {
    QMutexLocker lock(&m_state->mutex);
    // An unknown token is ignored, but the file is rewritten all the same.
    m_state->tokenOwners.remove(token);
    m_state->saveTokens();
}

bool FakeWebshare::keepTokensIn(const QString &path) {
    QMutexLocker lock(&m_state->mutex);
    // The symlink check comes first, so a linked path is neither read nor created.
    if (m_state->refuseLink(path))
        return false;
    QFile file(path);
    if (file.exists()) {
        // Not through a link put there since the check.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        // When QFile fails to adopt the descriptor it is closed by hand; once adopted,
        // AutoCloseHandle makes QFile close it.
        if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        // On unreadable JSON, nothing is loaded and the token file stays unset.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return false;
        const QJsonObject owners = document.object();
        for (auto it = owners.constBegin(); it != owners.constEnd(); ++it) {
            // Loaded tokens are merged into those already in memory; entries whose value is not a
            // string are skipped.
            if (it.value().isString())
                m_state->tokenOwners.insert(it.key(), it.value().toString());
        }
    } else if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    m_state->tokenFile = path;
    return m_state->saveTokens();
}

// Builds a "response" root with one text element per pair, in the order given; the writer escapes
// the text.
QByteArray FakeWebshare::xml(const QList<QPair<QString, QString>> &elements) {
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("response"));
    for (const auto &[name, text] : elements)
        writer.writeTextElement(name, text);
    writer.writeEndElement();
    writer.writeEndDocument();
    return out;
}

Reply FakeWebshare::xmlReply(const QList<QPair<QString, QString>> &elements, int status) {
    return Reply::withBody(xml(elements), QByteArrayLiteral("text/xml; charset=UTF-8"), status);
}

// Errors are answered as an ordinary XML reply whose status element is FATAL, together with a code
// and a message.
Reply FakeWebshare::fatal(const QString &code, const QString &message) {
    return xmlReply({{QStringLiteral("status"), QStringLiteral("FATAL")},
                     {QStringLiteral("code"), code},
                     {QStringLiteral("message"), message}});
}

void setupWebshareService(FakeService &service, const SampleOptions &options) {
    FakeWebshare webshare(service);
    // The hash of "demo" with this salt, computed once with OpenSSL.
    webshare.addAccount({QStringLiteral("demo"), QStringLiteral("demo@example.com"), QStringLiteral("Dm3xQ9aZ"),
                         QStringLiteral("be10602aed89888c0e614ffb02f1e5a94b16c35e")});
    // Failing to keep tokens is only logged; the service still runs with tokens in memory.
    if (!options.stateDir.isEmpty() &&
        !webshare.keepTokensIn(QDir(options.stateDir).filePath(QStringLiteral("webshare-tokens.json"))))
        qWarning("sample webshare: cannot keep its tokens in %s", qPrintable(options.stateDir));
    // The public file the speed test downloads: 8 MiB.
    webshare.addFile(QStringLiteral("Pv0gnYZvo6"), QStringLiteral("speedtest.bin"), QByteArray(8 << 20, 'x'),
                     "application/octet-stream");
    if (options.mediaDir.isEmpty())
        return;
    const QMimeDatabase mimes;
    // Only regular files, in name order. The ident is completeBaseName, so "a.b.mp4" becomes
    // "a.b", and two files with the same base name leave the later one's link. Each file is read
    // whole into memory; files that cannot be opened are skipped.
    const QFileInfoList files = QDir(options.mediaDir).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        QFile in(file.filePath());
        if (in.open(QIODevice::ReadOnly))
            webshare.addFile(file.completeBaseName(), file.fileName(), in.readAll(),
                             mimes.mimeTypeForFile(file).name().toUtf8());
    }
}

} // namespace fakes
