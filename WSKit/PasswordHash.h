#pragma once

#include <QString>

#include <optional>

namespace WSKit {

// The "$1$" MD5-crypt string of the password's UTF-8 bytes with the salt, trimmed the way the
// login expects: a leading "$1$" is dropped, the rest is cut before its first "$" and at 8 bytes.
// nullopt when libcrypt refuses the input (a salt byte outside its alphabet, such as ':' or a
// space or non-ASCII, a password of 512 bytes or more, or one holding a NUL character).
std::optional<QString> md5Crypt(const QString &password, const QString &salt);

// The login's password hash: SHA-1 of the whole MD5-crypt string, 40 lower-case hex digits.
// nullopt exactly when md5Crypt() refuses the input.
std::optional<QString> hashPassword(const QString &password, const QString &salt);

} // namespace WSKit
