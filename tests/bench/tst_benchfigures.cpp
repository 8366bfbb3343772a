// The growth a benchmark reads from a series with steps in it: the slope must not take the steps for
// growth, its error must hold the true growth, and a wandering level must widen the error rather than
// pass for a tight slope. And a piece of work timed over several runs gives each run's own time.
#include "bench/BenchFigures.h"

#include <QElapsedTimer>
#include <QTest>

#include <cmath>
#include <random>

class TestBenchFigures : public QObject {
    Q_OBJECT

private slots:
    void stepsDoNotCountAsGrowth_data();
    void stepsDoNotCountAsGrowth();
    void wanderingLevelWidensTheError();
    void tooFewSamplesTellNothing();
    void eachRunIsTimedAlone();
};

namespace {

// `rounds` samples of a level growing `perRound` a round with normal noise of `noise`, seeded.
QList<qint64> series(int rounds, double perRound, double noise, quint32 seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0, noise);
    QList<qint64> samples;
    for (int i = 0; i < rounds; ++i)
        samples.append(qint64(std::llround(80000 + perRound * i + normal(random))));
    return samples;
}

} // namespace

void TestBenchFigures::stepsDoNotCountAsGrowth_data() {
    QTest::addColumn<double>("perRound");
    QTest::addColumn<QList<int>>("stepsAfter"); // rounds counted from 1, as the figure reports them
    QTest::addColumn<QList<qint64>>("stepSizes");
    // The bench's case: 14 KiB a round under ±350 KiB of noise, a picture of 6.4 MB let go and kept.
    QTest::newRow("two opposite steps") << 14.0 << QList<int>{23, 41} << QList<qint64>{-6400, 6400};
    QTest::newRow("one step down, no growth") << 0.0 << QList<int>{30} << QList<qint64>{-6400};
    QTest::newRow("steps one trip apart") << 14.0 << QList<int>{20, 21} << QList<qint64>{6400, -6400};
    QTest::newRow("no step") << 14.0 << QList<int>{} << QList<qint64>{};
}

void TestBenchFigures::stepsDoNotCountAsGrowth() {
    QFETCH(double, perRound);
    QFETCH(QList<int>, stepsAfter);
    QFETCH(QList<qint64>, stepSizes);
    constexpr int kRounds = 60;
    constexpr int kSettled = 10;
    constexpr double kNoise = 350;
    int within = 0;
    for (quint32 seed = 1; seed <= 40; ++seed) {
        QList<qint64> samples = series(kRounds, perRound, kNoise, seed);
        for (qsizetype s = 0; s < stepsAfter.size(); ++s) {
            for (int i = stepsAfter.at(s); i < kRounds; ++i)
                samples[i] += stepSizes.at(s);
        }
        const bench::SteppedTrend t = bench::steppedTrend(samples, kSettled, 1024);
        QCOMPARE(t.stepsAfter, stepsAfter);
        for (qsizetype s = 0; s < stepSizes.size(); ++s)
            QVERIFY2(std::abs(t.stepSizes.at(s) - double(stepSizes.at(s))) < 5 * kNoise,
                     qPrintable(QString::number(t.stepSizes.at(s))));
        QCOMPARE(t.degreesOfFreedom, kRounds - kSettled - int(stepsAfter.size()) - 2);
        // The error of white noise's slope: the noise over the root of the rounds' spread about each
        // piece's middle (a piece of m rounds spreads m(m^2 - 1)/12), here 3.4 without a step.
        double spread = 0;
        int begin = kSettled;
        for (int end : stepsAfter + QList<int>{kRounds}) {
            const double m = end - begin;
            spread += m * (m * m - 1) / 12;
            begin = end;
        }
        const double expected = kNoise / std::sqrt(spread);
        QVERIFY2(t.trend.error > 0.6 * expected && t.trend.error < 2 * expected,
                 qPrintable(QStringLiteral("%1 against %2").arg(t.trend.error).arg(expected)));
        within += std::abs(t.trend.perRound - perRound) <= 2 * t.trend.error ? 1 : 0;
        // The plain fit takes a step for growth.
        if (!stepsAfter.isEmpty() && stepsAfter.size() != 2)
            QVERIFY(std::abs(bench::trend(samples, kSettled).perRound - perRound) > 50);
    }
    // Within twice the error about 19 times in 20: at least 34 of 40 (binomial, failing about 1 in 100
    // of seeds' draws; the seeds are fixed, so it fails only if the fit is wrong).
    QVERIFY2(within >= 34, qPrintable(QString::number(within)));
}

void TestBenchFigures::wanderingLevelWidensTheError() {
    // A level that walks at random (each round's change independent) has no growth but drifts: the
    // residuals about any line are correlated, and the error must say it cannot tell.
    std::mt19937 random(7);
    std::normal_distribution<double> normal(0, 200);
    QList<qint64> samples;
    double level = 80000;
    for (int i = 0; i < 60; ++i)
        samples.append(qint64(std::llround(level += normal(random))));
    const bench::SteppedTrend t = bench::steppedTrend(samples, 10, 1024);
    QVERIFY2(t.autocorrelation > 0.5, qPrintable(QString::number(t.autocorrelation)));
    const bench::Trend plain = bench::trend(samples, 10);
    QVERIFY2(t.trend.error > 2 * plain.error,
             qPrintable(QStringLiteral("%1 against %2").arg(t.trend.error).arg(plain.error)));
}

void TestBenchFigures::tooFewSamplesTellNothing() {
    // Four samples with a step: two pieces and a slope leave one degree of freedom.
    const bench::SteppedTrend t = bench::steppedTrend({100, 101, 9000, 9001}, 0, 1024);
    QCOMPARE(t.stepsAfter, QList<int>{2});
    QVERIFY(!std::isfinite(t.trend.error));
    QCOMPARE(bench::growthVerdict(t.trend), "not shown, the error is too wide to tell");
}

void TestBenchFigures::eachRunIsTimedAlone() {
    // Runs of at least 4, 1, 3, 5 and 2 ms (a busy machine may stretch any of them): the median is at
    // least the middle one's 3 ms, the fastest at least 1 ms and at most the median.
    const QList<qint64> runNs{4000000, 1000000, 3000000, 5000000, 2000000};
    int runs = 0;
    const bench::Timing t = bench::timeRuns(int(runNs.size()), [&] {
        QElapsedTimer timer;
        timer.start();
        while (timer.nsecsElapsed() < runNs.at(runs)) {
        }
        ++runs;
    });
    QCOMPARE(qsizetype(runs), runNs.size());
    QVERIFY2(t.medianMs >= 3, qPrintable(QString::number(t.medianMs)));
    QVERIFY2(t.fastestMs >= 1 && t.fastestMs <= t.medianMs, qPrintable(QString::number(t.fastestMs)));
}

QTEST_GUILESS_MAIN(TestBenchFigures)
#include "tst_benchfigures.moc"
