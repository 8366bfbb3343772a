#include "WSKit/PasswordHash.h"

#include <QCryptographicHash>

#include <crypt.h>

#include <cstring>
#include <memory>

namespace WSKit {

namespace {

constexpr char kMagic[] = "$1$";
constexpr qsizetype kMaxSaltBytes = 8;

QByteArray trimmedSalt(const QString &salt) {
    QByteArray bytes = salt.toUtf8();
    if (bytes.startsWith(kMagic))
        bytes.remove(0, qsizetype(std::strlen(kMagic)));
    if (const qsizetype dollar = bytes.indexOf('$'); dollar >= 0)
        bytes.truncate(dollar);
    return bytes.left(kMaxSaltBytes);
}

} // namespace

std::optional<QString> md5Crypt(const QString &password, const QString &salt) {
    const QByteArray key = password.toUtf8();
    if (key.contains('\0'))
        return std::nullopt; // crypt_r would silently hash only the part before it
    const QByteArray setting = kMagic + trimmedSalt(salt) + '$';

    // About 32 KiB of scratch space: on the heap, zeroed as crypt_r requires on first use.
    const auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const char *result = crypt_r(key.constData(), setting.constData(), data.get());
    // libcrypt reports failure with a string starting with '*', or with NULL in older versions.
    std::optional<QString> crypted;
    if (result && result[0] != '*' && QByteArray(result).startsWith(kMagic))
        crypted = QString::fromLatin1(result);
    explicit_bzero(data.get(), sizeof(crypt_data)); // the scratch space held password material
    return crypted;
}

std::optional<QString> hashPassword(const QString &password, const QString &salt) {
    const std::optional<QString> crypted = md5Crypt(password, salt);
    if (!crypted)
        return std::nullopt;
    return QString::fromLatin1(QCryptographicHash::hash(crypted->toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace WSKit
