/*
 * Checks WSKit's md5Crypt and hashPassword against the openssl command-line tool, run as a child
 * process. Each data row hashes a password with a salt through md5Crypt and compares the result
 * with "openssl passwd -1", given the salt the way OpenSSL expects it. The row also checks the
 * crypt string's byte length, then compares hashPassword with "openssl dgst -sha1" of that crypt
 * string. Fixed expected values cover one case without the oracle and passwords longer than
 * OpenSSL accepts. The whole class is skipped when openssl does not run.
 */
#include "WSKit/PasswordHash.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace WSKit;

// The login hash checked against OpenSSL's MD5-crypt and SHA-1, run as separate processes, so the
// expected values never come from our own code.
class TestPasswordHash : public QObject {
    Q_OBJECT

    static QByteArray run(const QStringList &args, const QByteArray &input = {}) {
        // Runs openssl with the given arguments and returns its trimmed standard output. An empty
        // array means openssl did not start within 5 seconds, which initTestCase treats as openssl
        // being absent.
        QProcess process;
        process.start(QStringLiteral("openssl"), args);
        if (!process.waitForStarted(5000))
            return {};
        process.write(input);
        // Closing stdin gives "openssl dgst" the end of its input, so it prints the digest instead
        // of waiting out the 10-second limit.
        process.closeWriteChannel();
        process.waitForFinished(10000);
        return process.readAllStandardOutput().trimmed();
    }
    static QString opensslCrypt(const QString &password, const QString &salt) {
        // Password and salt go as separate process arguments with no shell in between, so the
        // quotes, spaces and $ signs in the rows reach openssl unchanged.
        return QString::fromUtf8(run({"passwd", "-1", "-salt", salt, password}));
    }
    static QString opensslSha1Hex(const QString &text) {
        // "SHA1(stdin)= <hex>" (or "(stdin)= <hex>"): the digest is the last word.
        return QString::fromUtf8(run({"dgst", "-sha1"}, text.toUtf8())).split(QLatin1Char(' ')).last();
    }

private slots:
    void initTestCase() {
        if (opensslCrypt("pw", "salt").isEmpty())
            QSKIP("openssl is not available");
    }

    void matchesOpenssl_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("salt");
        QTest::addColumn<QString>("oracleSalt"); // the salt as OpenSSL is given it
        // This is the expected byte length of the crypt string: 3 for "$1$", the salt's bytes
        // after any cut to 8, 1 for "$" and 22 for the hash. For example, "salt" gives 3+4+1+22 =
        // 30 and an empty salt gives 26.
        QTest::addColumn<int>("cryptLength");

        QTest::newRow("plain") << "pw"
                               << "salt"
                               << "salt" << 30;
        QTest::newRow("salt of exactly 8") << "secret"
                                           << "abcdefgh"
                                           << "abcdefgh" << 34;
        QTest::newRow("salt longer than 8") << "pw"
                                            << "saltsaltEXTRA"
                                            << "saltsaltEXTRA" << 34;
        QTest::newRow("empty salt") << "pw"
                                    << ""
                                    << "" << 26;
        // md5Crypt drops a leading "$1$" and everything from the next "$", so "$1$salt$" hashes
        // with the salt "salt".
        QTest::newRow("magic prefix and trailing $") << "pw"
                                                     << "$1$salt$"
                                                     << "salt" << 30;
        QTest::newRow("prefix, longer, hash tail") << "pw"
                                                   << "$1$Ab3.xY/9QQ$junk"
                                                   << "Ab3.xY/9" << 34;
        QTest::newRow("empty password") << ""
                                        << "Xy7Qd2Lk"
                                        << "Xy7Qd2Lk" << 34;
        QTest::newRow("czech password") << "Příliš žluťoučký kůň úpěl ďábelské ódy"
                                        << "Ab3.xY/9"
                                        << "Ab3.xY/9" << 34;
        QTest::newRow("quotes and spaces") << "a \"b\" 'c' \\ $1$"
                                           << "s4lt"
                                           << "s4lt" << 30;
        // OpenSSL cuts passwords at 256 bytes, so longer ones are checked below.
        QTest::newRow("long password") << QString(256, QLatin1Char('x')) << "salt"
                                       << "salt" << 30;
        // Bytes outside the crypt alphabet are taken as they are.
        QTest::newRow("colon in salt") << "pw"
                                       << "a:b"
                                       << "a:b" << 29;
        QTest::newRow("space in salt") << "pw"
                                       << "a b"
                                       << "a b" << 29;
        // "ščřž" is 8 UTF-8 bytes, so it fills the salt exactly: 3+8+1+22 = 34.
        QTest::newRow("non-ASCII salt") << "pw"
                                        << "ščřž"
                                        << "ščřž" << 34;
        // The cut is made in bytes. "ščřžýá" is 12 UTF-8 bytes, both sides keep the first 8, and
        // the length is again 34.
        QTest::newRow("non-ASCII salt cut at 8 bytes") << "heslo"
                                                       << "$1$ščřžýá$x"
                                                       << "ščřžýá" << 34;
    }
    void matchesOpenssl() {
        QFETCH(QString, password);
        QFETCH(QString, salt);
        QFETCH(QString, oracleSalt);
        QFETCH(int, cryptLength);

        const QString expectedCrypt = opensslCrypt(password, oracleSalt);
        QVERIFY(expectedCrypt.startsWith(QLatin1String("$1$")));
        QCOMPARE(md5Crypt(password, salt), expectedCrypt);
        // The length is counted in bytes, not characters, so multi-byte salts are measured the way
        // crypt sees them.
        QCOMPARE(expectedCrypt.toUtf8().size(), cryptLength);

        const QString hash = hashPassword(password, salt);
        // hashPassword is the lowercase hex SHA-1 of the MD5-crypt string, so it must also be
        // exactly 40 hex digits.
        QCOMPARE(hash, opensslSha1Hex(expectedCrypt));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$")).match(hash).hasMatch());
    }

    // A fixed value, so a broken oracle cannot hide a broken hash.
    void knownValue() {
        QCOMPARE(md5Crypt("pw", "salt"), QStringLiteral("$1$salt$IXp9zPHZ94CMcVBXaZFPN/"));
        QCOMPARE(hashPassword("pw", "salt"), opensslSha1Hex("$1$salt$IXp9zPHZ94CMcVBXaZFPN/"));
    }

    // Passwords beyond OpenSSL's 256 bytes, against a value from the C library's crypt(); and
    // inputs no C crypt() takes whole still give a hash of every byte, never of a cut-off part.
    void longAndUnusualPasswords() {
        QCOMPARE(md5Crypt(QString(511, QLatin1Char('a')), "salt"), QStringLiteral("$1$salt$dpArRkCZ1HjCW3ASuKw6k0"));

        const QRegularExpression hex(QStringLiteral("^[0-9a-f]{40}$"));
        const QString over512 = hashPassword(QString(600, QLatin1Char('a')), "salt");
        QVERIFY(hex.match(over512).hasMatch());
        // Differing from the 511- and 256-byte hashes shows there is no length cap at either size.
        QVERIFY(over512 != hashPassword(QString(511, QLatin1Char('a')), "salt"));
        QVERIFY(over512 != hashPassword(QString(256, QLatin1Char('a')), "salt"));

        const QString withNul = hashPassword(QString("pw") + QChar(0) + "tail", "salt");
        QVERIFY(hex.match(withNul).hasMatch());
        // Differing from the hash of "pw" shows that the bytes after the NUL are hashed too.
        QVERIFY(withNul != hashPassword("pw", "salt"));
    }
};

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"
