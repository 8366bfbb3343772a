#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// Settings that come with an installation rather than with the program: the hosts of the outside
// services and their API keys, tokens and OAuth client values. All start empty. One INI file, at
// the path in the environment variable TAVIO_CONFIG, else $XDG_CONFIG_HOME/Tavio/tavio.ini:
//
//   [services]
//   catalogue=https://catalogue.example
//   webshare=https://webshare.example
//   [secrets]
//   fanartApiKey=...
//
// Service names: catalogue, webshare, opensubtitles, gitlab, fileserver, csfd, fanart, youtube (the
// video site of the trailers).
// Secret names in use: traktClientId, traktClientSecret, fanartApiKey, tmdbApiKey,
// openSubtitlesApiKey, trailerApiKey, gitlabToken.
//
// Values are taken literally (trimmed; one pair of surrounding double quotes removed); lines
// starting with ";" or "#" are comments. The file is read on every call, so an edit takes effect without a restart.
// Secrets are never logged. Thread-safe.
class Config {
public:
    // The file read, whether or not it exists.
    static QString path();
    // "services/<service>" as an origin with scheme, e.g. "https://host" or "http://127.0.0.1:1234".
    // Empty when unset or not an http(s) URL with a host.
    static QUrl serviceBase(const QString &service);
    // "secrets/<name>"; empty when unset.
    static QString secret(const QString &name);
    // Any other setting by its full key ("group/name"); empty when unset.
    static QString value(const QString &key);

    // Overrides one setting by its full key ("services/catalogue", "secrets/fanartApiKey") for this
    // process, in front of the file.
    static void setForTesting(const QString &key, const QString &value);
    static void resetForTesting();
};

} // namespace platform
