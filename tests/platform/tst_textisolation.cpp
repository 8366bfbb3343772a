// Outside fields joined into one line: a field that could turn the line's direction comes back in
// an isolate of its own, so the fields after it keep their order on screen; any other field comes
// back as it is.
#include "platform/TextIsolation.h"

#include <QTest>
#include <QTextLayout>

using namespace Qt::StringLiterals;

class TestTextIsolation : public QObject {
    Q_OBJECT

    // Where the characters of `line` at [from, from + count) are drawn, in a one-line layout of it.
    static QList<qreal> drawnAt(const QString &line, qsizetype from, qsizetype count) {
        QTextLayout layout(line);
        layout.beginLayout();
        QTextLine textLine = layout.createLine();
        textLine.setLineWidth(10000);
        layout.endLayout();
        QList<qreal> xs;
        for (qsizetype i = from; i < from + count; ++i) {
            int position = int(i);
            xs.append(textLine.cursorToX(&position, QTextLine::Leading));
        }
        return xs;
    }

private slots:
    void fieldsThatCouldTurnTheLineAreIsolated_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << u"CZ"_s << u"CZ"_s;
        QTest::newRow("accents, digits, punctuation") << u"Čeština 5.1 (2.0)"_s << u"Čeština 5.1 (2.0)"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("right-to-left override") << u"\u202Ecz"_s << u"\u2068\u202Ecz\u2069"_s;
        QTest::newRow("embedding") << u"a\u202Bb"_s << u"\u2068a\u202Bb\u2069"_s;
        QTest::newRow("Hebrew") << u"\u05E2\u05D1\u05E8\u05D9\u05EA"_s
                                << u"\u2068\u05E2\u05D1\u05E8\u05D9\u05EA\u2069"_s;
        QTest::newRow("Arabic digits") << u"\u0661\u0662"_s << u"\u2068\u0661\u0662\u2069"_s;
        QTest::newRow("beyond the basic plane") << u"\U00010900"_s << u"\u2068\U00010900\u2069"_s;
        // Its own isolate marks go, so none of them can close the isolate early or leave one open.
        QTest::newRow("isolate marks of its own") << u"\u2069\u202Eab\u2066"_s << u"\u2068\u202Eab\u2069"_s;
    }
    void fieldsThatCouldTurnTheLineAreIsolated() {
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QCOMPARE(platform::isolated(field), expected);
    }

    // A right-to-left override in one field reverses the rest of a joined line; isolated, it
    // reaches no further than its field.
    void theFieldsAfterAnOverrideKeepTheirOrder() {
        const QString rest = u", tit: EN, 1080p"_s;
        for (const bool isolate : {false, true}) {
            const QString field = u"\u202Ecz"_s;
            const QString line = u"jaz: "_s + (isolate ? platform::isolated(field) : field) + rest;
            const QList<qreal> xs = drawnAt(line, line.size() - rest.size(), rest.size());
            bool leftToRight = true;
            for (qsizetype i = 1; i < xs.size(); ++i)
                leftToRight = leftToRight && xs.at(i) > xs.at(i - 1);
            QCOMPARE(leftToRight, isolate);
        }
    }
};

QTEST_MAIN(TestTextIsolation)
#include "tst_textisolation.moc"
