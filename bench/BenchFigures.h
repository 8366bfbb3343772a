#pragma once

// What several benchmarks share: the median of a run's figures, the median and fastest time of a piece
// of work run several times, the verdict against an aim, a positive whole number from the environment
// (rounds, seconds, latencies) with its default, a process's resident memory, the growth per round of
// a series of samples (also of one that jumps in steps now and then), and the machine's load to print
// beside a figure (a figure taken on a busy machine says so).

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace bench {

// The median of a run's figures; `none` when there are none.
template <class T> T median(QList<T> values, T none = T()) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? none : values.at(values.size() / 2);
}

// The benchmark's own verdict against its aim.
inline const char *verdict(bool met) {
    return met ? "met" : "missed";
}

// A piece of work timed over several runs, in milliseconds: the median, and the fastest run, which
// shows the cost of the work itself where a loaded machine stretched the others.
struct Timing {
    double medianMs = 0;
    double fastestMs = 0;
};

// Runs `work` `runs` times, timing each run alone on the clock.
template <class F> Timing timeRuns(int runs, F work) {
    QList<qint64> times;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        work();
        times.append(timer.nsecsElapsed());
    }
    return {median(times) / 1e6, times.isEmpty() ? 0 : *std::min_element(times.cbegin(), times.cend()) / 1e6};
}

inline int envInt(const char *name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// Resident memory of process `pid` (this one by default) in KiB; -1 when it cannot be read.
// `field` may also be "RssAnon:" (the heaps) or "RssFile:" (mapped files: libraries and plugins).
inline qint64 residentKiB(qint64 pid = 0, const QByteArray &field = "VmRSS:") {
    QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Growth per round of samples taken once a round (resident memory, say): the least-squares slope of
// the samples from index `from` on against their round, and its standard error from the samples'
// scatter about that line. A leak adds the same each round and shows as a slope; the noise of
// single samples, and a one-off step before `from`, do not. The growth itself lies, about 19 times in
// 20, within twice the standard error of the fitted slope (with fewer than three samples nothing can
// be told).
struct Trend {
    double perRound = 0; // units of the samples per round
    double error = std::numeric_limits<double>::infinity();
    int first = 0; // the rounds fitted, counted from 1
    int last = 0;
    double lowest() const { return perRound - 2 * error; }
    double highest() const { return perRound + 2 * error; }
};

// Growth a series of resident memory may show and still count as none: one memory page a round, the
// step in which the kernel counts resident memory.
constexpr double kGrowthAimKiB = 4;

// The verdict on growth against an aim of at most `aim` a round, judged on the slope's bounds so that
// a wide error never passes for no growth: met when even the highest slope within twice its error is
// within the aim, missed when even the lowest is above it, and "not shown" in between.
inline const char *growthVerdict(const Trend &t, double aim = kGrowthAimKiB) {
    if (t.highest() <= aim)
        return "met";
    return t.lowest() > aim ? "missed" : "not shown, the error is too wide to tell";
}

inline Trend trend(const QList<qint64> &samples, int from = 0) {
    Trend t;
    const qsizetype n = samples.size() - from;
    t.first = from + 1;
    t.last = int(samples.size());
    if (from < 0 || n < 3)
        return t;
    double meanX = 0;
    double meanY = 0;
    for (qsizetype i = from; i < samples.size(); ++i) {
        meanX += double(i);
        meanY += double(samples.at(i));
    }
    meanX /= double(n);
    meanY /= double(n);
    double sxx = 0;
    double sxy = 0;
    for (qsizetype i = from; i < samples.size(); ++i) {
        sxx += (double(i) - meanX) * (double(i) - meanX);
        sxy += (double(i) - meanX) * (double(samples.at(i)) - meanY);
    }
    t.perRound = sxy / sxx;
    double residuals = 0;
    for (qsizetype i = from; i < samples.size(); ++i) {
        const double r = double(samples.at(i)) - (meanY + t.perRound * (double(i) - meanX));
        residuals += r * r;
    }
    t.error = std::sqrt(residuals / double(n - 2) / sxx);
    return t;
}

// Growth per round of samples that now and then jump by a step far beyond their noise (a picture of
// megabytes kept or let go) on top of a steady growth: `trend` would take each step for growth. Here
// the samples from index `from` on are cut where one round's change is far beyond the changes'
// noise, and one common slope is fitted with a level of its own for each piece (least squares
// within the pieces, pooled), so that a step moves only its piece's level. The noise of the changes
// is robust to the steps themselves: 1.4826 times the median absolute deviation of the round-to-round
// changes from their median, which is the standard deviation for normal noise; a change counts as a
// step when it is farther than `stepNoises` of those from the median change and at least `minStep`
// (units of the samples). The standard error comes from the pooled residuals with n - pieces - 1
// degrees of freedom; when those residuals are positively correlated from one round to the next (a
// level that wanders), it is widened by sqrt((1 + r) / (1 - r)) with r their lag-one autocorrelation,
// so that a wandering level does not pass for a tight slope. Fewer than three degrees of freedom tell
// nothing (an infinite error).
struct SteppedTrend {
    Trend trend;
    QList<int> stepsAfter;      // the rounds (counted from 1) after which a step was cut out
    QList<double> stepSizes;    // the changes at those steps, units of the samples
    double stepAbove = 0;       // how far from the median change a change had to be to count as a step
    double autocorrelation = 0; // lag-one autocorrelation of the residuals within the pieces
    int degreesOfFreedom = 0;
};

inline SteppedTrend steppedTrend(const QList<qint64> &samples, int from = 0, double minStep = 0,
                                 double stepNoises = 6) {
    SteppedTrend s;
    s.trend.first = from + 1;
    s.trend.last = int(samples.size());
    const qsizetype n = samples.size() - from;
    if (from < 0 || n < 3)
        return s;
    QList<double> changes;
    for (qsizetype i = from + 1; i < samples.size(); ++i)
        changes.append(double(samples.at(i) - samples.at(i - 1)));
    const auto medianOf = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        const qsizetype m = values.size();
        return m % 2 ? values.at(m / 2) : (values.at(m / 2 - 1) + values.at(m / 2)) / 2;
    };
    const double middle = medianOf(changes);
    QList<double> deviations;
    for (double c : changes)
        deviations.append(std::abs(c - middle));
    s.stepAbove = std::max(minStep, stepNoises * 1.4826 * medianOf(deviations));
    // Pieces: [start, end) in sample indices.
    QList<std::pair<qsizetype, qsizetype>> pieces;
    qsizetype start = from;
    for (qsizetype i = from + 1; i < samples.size(); ++i) {
        const double change = double(samples.at(i) - samples.at(i - 1));
        if (std::abs(change - middle) > s.stepAbove) {
            s.stepsAfter.append(int(i)); // sample i-1 is round i
            s.stepSizes.append(change);
            pieces.append({start, i});
            start = i;
        }
    }
    pieces.append({start, samples.size()});
    double sxx = 0;
    double sxy = 0;
    double syy = 0;
    QList<std::pair<double, double>> means; // of round and sample, each piece
    for (const auto &[begin, end] : pieces) {
        double meanX = 0;
        double meanY = 0;
        for (qsizetype i = begin; i < end; ++i) {
            meanX += double(i);
            meanY += double(samples.at(i));
        }
        meanX /= double(end - begin);
        meanY /= double(end - begin);
        means.append({meanX, meanY});
        for (qsizetype i = begin; i < end; ++i) {
            const double x = double(i) - meanX;
            const double y = double(samples.at(i)) - meanY;
            sxx += x * x;
            sxy += x * y;
            syy += y * y;
        }
    }
    s.degreesOfFreedom = int(n - pieces.size() - 1);
    if (s.degreesOfFreedom < 3 || sxx <= 0)
        return s;
    s.trend.perRound = sxy / sxx;
    // Residuals in order; the lag-one products only within a piece.
    double squares = 0;
    double lagged = 0;
    for (qsizetype p = 0; p < pieces.size(); ++p) {
        double previous = 0;
        for (qsizetype i = pieces.at(p).first; i < pieces.at(p).second; ++i) {
            const double r =
                double(samples.at(i)) - means.at(p).second - s.trend.perRound * (double(i) - means.at(p).first);
            squares += r * r;
            if (i > pieces.at(p).first)
                lagged += r * previous;
            previous = r;
        }
    }
    s.autocorrelation = squares > 0 ? lagged / squares : 0;
    const double widen =
        s.autocorrelation > 0 ? std::sqrt((1 + s.autocorrelation) / std::max(1e-9, 1 - s.autocorrelation)) : 1;
    s.trend.error = std::sqrt(squares / double(s.degreesOfFreedom) / sxx) * widen;
    return s;
}

// "2 steps taken out (more than 1843 KiB from the median change): after trip 23 -6412 KiB, after trip 40
// +6398 KiB; residuals' lag-one autocorrelation -0.12", for samples in KiB.
inline QString steppedNote(const SteppedTrend &s, const char *rounds = "round") {
    QString note = QStringLiteral("%1 step%2 taken out (more than %3 KiB from the median change)")
                       .arg(s.stepsAfter.size())
                       .arg(s.stepsAfter.size() == 1 ? "" : "s")
                       .arg(s.stepAbove, 0, 'f', 0);
    for (qsizetype i = 0; i < s.stepsAfter.size(); ++i)
        note += QStringLiteral("%1 after %2 %3 %4%5 KiB")
                    .arg(i == 0 ? QStringLiteral(":") : QStringLiteral(","), QLatin1String(rounds))
                    .arg(s.stepsAfter.at(i))
                    .arg(s.stepSizes.at(i) >= 0 ? "+" : "")
                    .arg(s.stepSizes.at(i), 0, 'f', 0);
    return note + QStringLiteral("; %1 degrees of freedom; residuals' lag-one autocorrelation %2%3")
                      .arg(s.degreesOfFreedom)
                      .arg(s.autocorrelation, 0, 'f', 2)
                      .arg(s.autocorrelation > 0
                               ? QStringLiteral(" (error widened %1 times for it)")
                                     .arg(std::sqrt((1 + s.autocorrelation) / std::max(1e-9, 1 - s.autocorrelation)), 0,
                                          'f', 2)
                               : QString());
}

// "slope +73.0 KiB a round over rounds 2-60 (standard error 4.1 KiB: +64.8 to +81.2; aim: no growth, at
// most 4 KiB a round however the error falls): missed", for samples in KiB.
inline QString trendNote(const Trend &t, const char *rounds = "rounds") {
    if (!std::isfinite(t.error))
        return QStringLiteral("growth over %1 %2-%3 not judged, fewer than three rounds")
            .arg(QLatin1String(rounds))
            .arg(t.first)
            .arg(t.last);
    const auto signedKiB = [](double kib) {
        return kib >= 0 ? QStringLiteral("+%1").arg(kib, 0, 'f', 1) : QString::number(kib, 'f', 1);
    };
    return QStringLiteral("slope %1 KiB a round over %2 %3-%4 (standard error %5 KiB: %6 to %7; aim: no growth, at "
                          "most %8 KiB a round however the error falls): %9")
        .arg(signedKiB(t.perRound), QLatin1String(rounds))
        .arg(t.first)
        .arg(t.last)
        .arg(t.error, 0, 'f', 1)
        .arg(signedKiB(t.lowest()), signedKiB(t.highest()))
        .arg(kGrowthAimKiB, 0, 'f', 0)
        .arg(QLatin1String(growthVerdict(t)));
}

// "load 3.52/2.10/1.75 on 8 cores": the 1, 5 and 15 minute load averages from /proc/loadavg.
inline QString loadNote() {
    QFile file(QStringLiteral("/proc/loadavg"));
    const QList<QByteArray> fields = file.open(QIODevice::ReadOnly) ? file.readAll().split(' ') : QList<QByteArray>();
    const QString averages = fields.size() >= 3 ? QString::fromLatin1(fields.mid(0, 3).join('/')) : QStringLiteral("?");
    return QStringLiteral("load %1 on %2 cores").arg(averages).arg(QThread::idealThreadCount());
}

} // namespace bench
