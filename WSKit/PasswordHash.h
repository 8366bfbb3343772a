#pragma once

#include <QString>

namespace WSKit {

// The "$1$" MD5-crypt string of the password's UTF-8 bytes with the salt, trimmed the way the
// login expects: a leading "$1$" is dropped, the rest is cut before its first "$" and at 8 bytes.
// Any password and any salt, empty ones included, give a result: every byte is taken as it is.
QString md5Crypt(const QString &password, const QString &salt);

// The login's password hash: SHA-1 of the whole MD5-crypt string, 40 lower-case hex digits.
QString hashPassword(const QString &password, const QString &salt);

} // namespace WSKit
