// The file logger on real folders: its own folder and file are made for the viewer alone and written;
// a log folder or log file that is a symbolic link is refused with a line, and what it points at
// keeps its contents and permissions.
#include "Tavio_tvOS/core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tavio;
using namespace Qt::StringLiterals;

namespace {

// Returns an empty array when the file cannot be opened, so a missing log compares as empty rather
// than stopping the test.
QByteArray contentsOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Built from Log::now(), so it follows whatever clock the logger is using: day, month and
// four-digit year, each part after the prefix and joined by underscores.
QString todaysName() {
    return Log::now().toString(u"'Tavio_Log_'dd_MM_yyyy'.txt'"_s);
}

// Owner read, write and search, and read and search for group and others, so the linked-to folder
// is plainly open to others; the test checks that these bits survive the logger.
constexpr QFileDevice::Permissions kOpenFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                 QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

} // namespace

class TestLog : public QObject {
    Q_OBJECT

private slots:
    void ownFolderAndFileAreTheViewersAlone() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"data/logs"_s);
        {
            Log log(folder);
            QCOMPARE(log.file(), folder + u'/' + todaysName());
            QVERIFY(QFileInfo::exists(log.file())); // made with the logger
            log.append(u"first line"_s);
            log.append(u"second line"_s);
        }
        const QStringList lines = QString::fromUtf8(contentsOf(folder + u'/' + todaysName())).split(u'\n');
        // Each appended line ends with a newline, so two lines split into three parts, the last
        // one empty.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(0).endsWith(u" first line"_s));
        QVERIFY(lines.at(1).endsWith(u" second line"_s));
        // Any group or other bit at all; both the log folder and the day's file must have none of
        // them.
        constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                    QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                    QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFileInfo(folder).permissions() & others, QFileDevice::Permissions());
        QCOMPARE(QFileInfo(folder + u'/' + todaysName()).permissions() & others, QFileDevice::Permissions());
    }

    void aLinkedFolderOrFileIsRefused_data() {
        QTest::addColumn<QString>("linked");
        QTest::addColumn<QString>("line");
        QTest::newRow("the folder") << u"folder"_s << u"The log folder is a symbolic link"_s;
        QTest::newRow("the day's file") << u"file"_s << u"The log file is a symbolic link"_s;
        // The link points at a file that does not exist, so the refusal has to come from the link
        // itself and not from what it points at.
        QTest::newRow("the day's file, pointing nowhere") << u"dangling"_s << u"The log file is a symbolic link"_s;
    }
    void aLinkedFolderOrFileIsRefused() {
        QFETCH(QString, linked);
        QFETCH(QString, line);
        QTemporaryDir dir;
        // What a link points at: another program's folder, open to others, with a file of its own.
        const QString other = dir.filePath(u"other"_s);
        QVERIFY(QDir().mkpath(other));
        QVERIFY(QFile::setPermissions(other, kOpenFolder));
        const QString otherFile = other + u"/notes.txt"_s;
        {
            QFile notes(otherFile);
            QVERIFY(notes.open(QIODevice::WriteOnly));
            notes.write("theirs\n");
        }
        const QString folder = dir.filePath(u"logs"_s);
        // In the folder case this file sits inside the linked folder, where clearing old logs
        // through the link must leave it alone.
        const QString oldLog = other + u"/Tavio_Log_01_02_2003.txt"_s; // named like an old log
        if (linked == u"folder"_s) {
            QVERIFY(QFile::link(other, folder));
            QFile old(oldLog);
            QVERIFY(old.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(
                QFile::link(linked == u"file"_s ? otherFile : other + u"/missing.txt"_s, folder + u'/' + todaysName()));
        }

        // Anchored at the start only: the warning must begin with the expected line and may go on
        // after it, and QTest fails the test if no such warning comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^"_s + QRegularExpression::escape(line)));
        {
            Log log(folder);
            log.append(u"a line that stays out"_s);
            log.append(u"another"_s);
        }
        // The clock is moved three days ahead just for clearOldLogs and reset right after, so
        // nothing later sees the shifted time.
        Log::setClockForTesting([] { return QDateTime::currentDateTime().addDays(3); });
        Log::clearOldLogs(folder);
        Log::setClockForTesting({});

        QCOMPARE(contentsOf(otherFile), QByteArray("theirs\n"));
        QCOMPARE(QFileInfo(other).permissions() & kOpenFolder, kOpenFolder);
        // System is included so that special files such as sockets or broken links would be listed
        // as well.
        const QStringList left = QDir(other).entryList(QDir::Files | QDir::System, QDir::Name);
        // Only the old-named log made through the folder link may be there besides the notes; no
        // line or file of the logger's reaches this folder.
        const QStringList expected = linked == u"folder"_s ? QStringList{u"Tavio_Log_01_02_2003.txt"_s, u"notes.txt"_s}
                                                           : QStringList{u"notes.txt"_s};
        QCOMPARE(left, expected);
    }
};

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
