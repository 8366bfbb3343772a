// Replays every fuzz target's corpus (its seeds and every input that once crashed it) under this
// build's sanitizers, so what a long fuzzing run found stays found.
#include "tests/fuzz/FuzzTarget.h"

#include <QDir>
#include <QFile>
#include <QTest>

class FuzzReplay : public QObject {
    Q_OBJECT
private slots:
    void corpusPasses_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < fuzz::targets().size(); ++i)
            QTest::newRow(fuzz::targets().at(i).name) << i;
    }

    void corpusPasses() {
        QFETCH(int, index);
        const fuzz::Target target = fuzz::targets().at(index);
        const QDir corpus(QStringLiteral(TAVIO_FUZZ_CORPUS_DIR "/") + QLatin1String(target.name));
        const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
        QVERIFY2(!files.isEmpty(), qPrintable(QStringLiteral("no seeds in ") + corpus.path()));
        for (const QString &name : files) {
            QFile file(corpus.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray input = file.readAll();
            target.run(reinterpret_cast<const std::uint8_t *>(input.constData()), std::size_t(input.size()));
        }
        qInfo("%s: %d inputs replayed", target.name, int(files.size()));
    }
};

QTEST_GUILESS_MAIN(FuzzReplay)
#include "tst_fuzz_replay.moc"
