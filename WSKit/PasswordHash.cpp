/*
 * Computes the MD5-crypt string of a password and salt by hand with QCryptographicHash, and
 * derives the login hash as the SHA-1 hex of that string. Both public functions trim the salt
 * first, then md5CryptBytes runs the initial digest, the fixed rounds and the alphabet encoding.
 */
#include "WSKit/PasswordHash.h"

#include <QCryptographicHash>

#include <algorithm>

namespace WSKit {

namespace {

constexpr char kMagic[] = "$1$";
constexpr qsizetype kMaxSaltBytes = 8;
constexpr int kRounds = 1000;
constexpr char kCryptBase64[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

QByteArray trimmedSalt(const QString &salt) {
    QByteArray bytes = salt.toUtf8();
    // Only a leading prefix is dropped: "$1$abc$def" becomes "abc$def", then is cut to "abc".
    if (bytes.startsWith(kMagic))
        bytes.remove(0, qsizetype(sizeof(kMagic) - 1));
    if (const qsizetype dollar = bytes.indexOf('$'); dollar >= 0)
        bytes.truncate(dollar);
    // The cut counts bytes, not characters: "abcdefghij" keeps "abcdefgh".
    return bytes.left(kMaxSaltBytes);
}

QByteArray md5(const QByteArray &data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

void appendBase64(QByteArray &out, unsigned value, int characters) {
    for (; characters > 0; --characters) {
        // Six bits are taken at a time, low bits first, so a 24-bit group gives four characters
        // and a single byte two.
        out += kCryptBase64[value & 0x3f];
        value >>= 6;
    }
}

// The published "$1$" scheme over bytes. Done here rather than with libcrypt, which refuses salts
// with bytes outside its alphabet and long passwords, while the login needs a hash for every input.
QByteArray md5CryptBytes(const QByteArray &pw, const QByteArray &salt) {
    const QByteArray magic(kMagic);
    const QByteArray alternate = md5(pw + salt + pw);

    QCryptographicHash context(QCryptographicHash::Md5);
    context.addData(pw);
    context.addData(magic);
    context.addData(salt);
    // The alternate digest is added in 16-byte pieces up to the password's length: a 20-byte
    // password adds 16 bytes, then 4.
    for (qsizetype left = pw.size(); left > 0; left -= 16)
        context.addData(QByteArrayView(alternate).first(std::min<qsizetype>(left, 16)));
    // The length's bits are walked from low to high. Length 5 (binary 101) adds a zero byte, the
    // first byte, then a zero byte. An empty password skips both loops, so first(1) never runs on
    // an empty array.
    for (qsizetype bits = pw.size(); bits != 0; bits >>= 1)
        context.addData((bits & 1) ? QByteArrayView("\0", 1) : QByteArrayView(pw).first(1));
    QByteArray digest = context.result();

    // Odd rounds start with the password and even rounds with the digest. The salt is skipped in
    // rounds divisible by 3 and the password in rounds divisible by 7.
    for (int round = 0; round < kRounds; ++round) {
        QCryptographicHash step(QCryptographicHash::Md5);
        step.addData((round & 1) ? QByteArrayView(pw) : QByteArrayView(digest));
        if (round % 3)
            step.addData(salt);
        if (round % 7)
            step.addData(pw);
        step.addData((round & 1) ? QByteArrayView(digest) : QByteArrayView(pw));
        digest = step.result();
    }

    const auto byte = [&digest](int i) { return unsigned(static_cast<unsigned char>(digest.at(i))); };
    QByteArray out = magic + salt + '$';
    // The digest bytes are regrouped in the scheme's fixed order into 5×4+2 = 22 characters.
    appendBase64(out, (byte(0) << 16) | (byte(6) << 8) | byte(12), 4);
    appendBase64(out, (byte(1) << 16) | (byte(7) << 8) | byte(13), 4);
    appendBase64(out, (byte(2) << 16) | (byte(8) << 8) | byte(14), 4);
    appendBase64(out, (byte(3) << 16) | (byte(9) << 8) | byte(15), 4);
    appendBase64(out, (byte(4) << 16) | (byte(10) << 8) | byte(5), 4);
    appendBase64(out, byte(11), 2);
    return out;
}

} // namespace

QString md5Crypt(const QString &password, const QString &salt) {
    return QString::fromUtf8(md5CryptBytes(password.toUtf8(), trimmedSalt(salt)));
}

QString hashPassword(const QString &password, const QString &salt) {
    // Over the result's own bytes, so a salt cut inside a character still hashes as crypt wrote it.
    const QByteArray crypted = md5CryptBytes(password.toUtf8(), trimmedSalt(salt));
    return QString::fromLatin1(QCryptographicHash::hash(crypted, QCryptographicHash::Sha1).toHex());
}

} // namespace WSKit
