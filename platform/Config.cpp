/*
 * Resolves installation settings by key: in-process test overrides come first, then an INI file
 * that is read and parsed afresh on each lookup. serviceBase(), secret() and value() all go
 * through lookup(), treat an empty text as unset, and report each unset key at most once per
 * process through a shared set. One mutex in a lazily built static guards both the overrides and
 * that set. The mutex is released before the file is read, so file input never runs while it is
 * held.
 */
#include "platform/Config.h"

#include "platform/Logging.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

namespace platform {

namespace {

// An override hides the file's value even when its text is empty, and callers then treat the key
// as unset.
struct ConfigState {
    QMutex mutex;
    QHash<QString, QString> overrides;
    // Names already reported as missing, so each is reported once.
    QSet<QString> reportedMissing;
};

ConfigState &state() {
    static ConfigState s;
    return s;
}

// A plain INI reader: "[group]" lines, "name=value" lines, ";" and "#" comment lines. Values are
// taken literally (trimmed; one pair of surrounding double quotes removed), so keys and tokens keep
// every character, commas and backslashes included. Keys are "group/name".
QHash<QString, QString> readFile(const QString &path) {
    QHash<QString, QString> values;
    QFile file(path);
    // A missing or unreadable file gives an empty hash, so every key then reads as unset.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    QString group;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // "[ services ]" opens group "services"; a group lasts until the next header, and
            // lines before any header are keyed by the bare name.
            group = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Catches both a line with no "=" (index -1) and one with an empty name such as "=x"
        // (index 0); only the first "=" splits, so "a=b=c" gives the value "b=c".
        if (equals <= 0) {
            qCWarning(lcPlatform).noquote() << "Config:" << path << "line" << lineNumber << "is not name=value";
            continue;
        }
        const QString name = line.left(equals).trimmed();
        QString value = line.mid(equals + 1).trimmed();
        // A quoted "x" becomes x; a value that is a single quote character stays as it is, since
        // stripping needs at least two characters.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        // A key repeated later in the file replaces the earlier value.
        values.insert(group.isEmpty() ? name : group + u'/' + name, value);
    }
    return values;
}

QString lookup(const QString &key) {
    {
        ConfigState &s = state();
        QMutexLocker lock(&s.mutex);
        const auto it = s.overrides.constFind(key);
        if (it != s.overrides.cend())
            return *it;
    }
    return readFile(Config::path()).value(key);
}

// Logs the key, never its value.
void reportMissingOnce(const QString &key) {
    ConfigState &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.reportedMissing.contains(key))
        return;
    s.reportedMissing.insert(key);
    qCInfo(lcPlatform).noquote() << "Config: no value for" << key << "in" << Config::path();
}

} // namespace

QString Config::path() {
    const QString fromEnvironment = qEnvironmentVariable("TAVIO_CONFIG");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Tavio/tavio.ini");
}

QUrl Config::serviceBase(const QString &service) {
    const QString key = QStringLiteral("services/") + service;
    const QString text = lookup(key);
    if (text.isEmpty()) {
        reportMissingOnce(key);
        return {};
    }
    // Strict mode refuses text holding characters a URL may not contain rather than correcting it;
    // unlike a missing key, this warning repeats on every call.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty()) {
        qCWarning(lcPlatform).noquote() << "Config:" << key << "is not an http(s) URL with a host";
        return {};
    }
    return url;
}

QString Config::secret(const QString &name) {
    const QString key = QStringLiteral("secrets/") + name;
    const QString text = lookup(key);
    if (text.isEmpty())
        reportMissingOnce(key);
    return text;
}

QString Config::value(const QString &key) {
    const QString text = lookup(key);
    if (text.isEmpty())
        reportMissingOnce(key);
    return text;
}

void Config::setForTesting(const QString &key, const QString &value) {
    ConfigState &s = state();
    QMutexLocker lock(&s.mutex);
    s.overrides.insert(key, value);
}

void Config::resetForTesting() {
    ConfigState &s = state();
    QMutexLocker lock(&s.mutex);
    s.overrides.clear();
    // Clearing the reported set lets a test see a missing key logged again.
    s.reportedMissing.clear();
}

} // namespace platform
