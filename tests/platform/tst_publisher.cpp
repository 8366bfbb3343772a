/*
 * Exercises the Publisher library through Qt Test slots. Each slot builds a chain from a source,
 * such as a counting cold source, a subject, Just, Fail, Empty, Future or Deferred, and observes
 * it with a Recorder or a sink. Most chains deliver synchronously during construction or a send,
 * so the assertions follow at once. Timing operators run on a VirtualTimeScheduler that the slot
 * advances by hand. receiveOn, subscribeOn and the threading checks use the global thread pool and
 * wait with a timeout. Data-driven checks pair a _data slot that adds rows with a slot that
 * QFETCHes them.
 */
#include "platform/Publisher.h"
#include "platform/testing/Recorder.h"
#include "tests/tools/Patience.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>

using namespace platform;
using platform::testing::Recorder;
using namespace std::chrono_literals;
using tavio::test::kPatienceMs;

namespace {

// Error case with two kinds. Its payload carries the run number from countingSource, so a check
// can tell which attempt's failure arrived.
struct TestError {
    enum class Kind { first, second };
    Kind kind;
    int payload = 0;
    QString description() const { return kind == Kind::first ? "first" : "second"; }
};

// A second error type, used to show that Error keeps its concrete type and that mapError can turn
// one case into another.
struct OtherError {
    QString text;
    QString description() const { return "other: " + text; }
};

// A cold source counting how often its work runs; fails the first `failures` runs.
Publisher<int> countingSource(std::shared_ptr<std::atomic<int>> runs, int failures, int value = 7) {
    // The closure runs anew on every subscription and raises the shared counter, so runs counts
    // subscriptions and retries. Example: with failures 2, runs 1 and 2 fail with payloads 1 and
    // 2, and run 3 sends value then finishes.
    return Publisher<int>::create([runs, failures, value](Subscriber<int> s) {
        const int run = ++*runs;
        // Returning here keeps a failing run from also sending the value and the finish below.
        if (run <= failures)
            return s.fail(TestError{TestError::Kind::first, run});
        s.value(value);
        s.finish();
    });
}

} // namespace

// Qt Test runs each private slot as one test function; a slot ending in _data supplies the rows
// for the slot of the same name.
class TestPublisher : public QObject {
    Q_OBJECT

private slots:
    // Building the publisher runs nothing. Each Recorder subscribes and triggers its own run, so
    // two recorders give two runs.
    void coldPublisherStartsPerSubscription() {
        auto runs = std::make_shared<std::atomic<int>>(0);
        auto pub = countingSource(runs, 0);
        QCOMPARE(runs->load(), 0);
        Recorder<int> a(pub);
        Recorder<int> b(pub);
        QCOMPARE(runs->load(), 2);
        QCOMPARE(a.values(), QList<int>{7});
        QVERIFY(a.finished() && b.finished());
    }

    // Expected runs are min(failures, retries) + 1. With 2 failures and 1 retry, both runs fail,
    // and the second failure (payload 2) is the one that reaches the recorder.
    void retryRunsWork_data() {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("expectedRuns");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("no failure, one run") << 0 << 1 << 1 << true;
        QTest::newRow("one failure, retried once, succeeds") << 1 << 1 << 2 << true;
        QTest::newRow("two failures, two runs, fails with last error") << 2 << 1 << 2 << false;
        QTest::newRow("retry zero never repeats") << 1 << 0 << 1 << false;
        QTest::newRow("retry three") << 3 << 3 << 4 << true;
    }
    void retryRunsWork() {
        QFETCH(int, failures);
        QFETCH(int, retries);
        QFETCH(int, expectedRuns);
        QFETCH(bool, succeeds);
        auto runs = std::make_shared<std::atomic<int>>(0);
        // first() completes after a single value, so a successful row finishes right after one
        // value.
        Recorder<int> r(countingSource(runs, failures).retry(retries).first());
        QCOMPARE(runs->load(), expectedRuns);
        QCOMPARE(r.finished(), succeeds);
        if (!succeeds) {
            // The error is read only on failing rows. as<TestError>() gives null for another type,
            // and QVERIFY stops the check before it is dereferenced.
            auto *e = r.error()->as<TestError>();
            QVERIFY(e);
            QCOMPARE(e->payload, expectedRuns); // the failure of the last attempt, unchanged
        }
    }

    // After its first value, first() must cancel its upstream. That leaves the subject with no
    // subscribers and drops the 2.
    void firstTakesOneValueAndCancelsUpstream() {
        PassthroughSubject<int> subject;
        Recorder<int> r(subject.publisher().first());
        QVERIFY(subject.hasSubscribers());
        subject.send(1);
        subject.send(2);
        QCOMPARE(r.values(), QList<int>{1});
        QVERIFY(r.finished());
        QVERIFY(!subject.hasSubscribers());
    }

    // An upstream that finishes with no value makes first() finish too, not fail.
    void firstOfEmptyFinishesWithoutValue() {
        Recorder<int> r(Empty<int>().first());
        QVERIFY(r.finished());
        QVERIFY(r.values().isEmpty());
    }

    // Error built from a TestError keeps its dynamic type: is<> and as<> test it, and
    // description() forwards to TestError, giving second for Kind::second.
    void errorKeepsConcreteCase() {
        Error e = TestError{TestError::Kind::second, 42};
        QVERIFY(e.is<TestError>());
        QVERIFY(!e.is<OtherError>());
        QCOMPARE(e.as<TestError>()->payload, 42);
        QCOMPARE(e.description(), QStringLiteral("second"));
    }

    // mapError replaces the failure: the TestError describes itself as first, so the new
    // OtherError reads other: first. replaceError turns a failure into one value plus a finish,
    // and catchError continues with the publisher its handler returns.
    void mapErrorAndTryMap() {
        Recorder<int> mapped(Fail<int>(TestError{TestError::Kind::first, 1}).mapError([](const Error &e) {
            return OtherError{e.description()};
        }));
        QCOMPARE(mapped.error()->description(), QStringLiteral("other: first"));

        Recorder<QString> tried(Just(5).tryMap([](int v) -> QString {
            // 5 is above 3, so the closure throws, tryMap turns the thrown Error into a failure,
            // and no string reaches the recorder.
            if (v > 3)
                throw Error(OtherError{"too big"});
            return QString::number(v);
        }));
        QVERIFY(tried.error()->is<OtherError>());
        QVERIFY(tried.values().isEmpty());

        Recorder<int> replaced(Fail<int>(OtherError{}).replaceError(9));
        QCOMPARE(replaced.values(), QList<int>{9});
        QVERIFY(replaced.finished());

        Recorder<int> caught(Fail<int>(OtherError{}).catchError([](const Error &) { return Just(3); }));
        QCOMPARE(caught.values(), QList<int>{3});
    }

    void operatorsTransformValues() {
        PassthroughSubject<int> subject;
        // Each operator sees only what the one before it let through.
        Recorder<int> r(subject.publisher()
                            .dropFirst()
                            .filter([](int v) { return v != 0; })
                            .compactMap([](int v) { return v < 0 ? std::nullopt : std::optional<int>(v * 10); })
                            .removeDuplicates());
        // Trace: dropFirst drops 1, filter drops 0, and compactMap drops -1 and multiplies the
        // rest by ten, giving 20,20,30,30,20. removeDuplicates keeps only changes, so the result
        // is 20,30,20.
        for (int v : {1, 2, 2, 0, -1, 3, 3, 2})
            subject.send(v);
        subject.sendCompletion(Completion::finished());
        QCOMPARE(r.values(), (QList<int>{20, 30, 20}));
        QVERIFY(r.finished());
    }

    // flatMap finishes only when the outer publisher and every inner one it started have finished.
    // With the inner still open after the outer finishes, the recorder must not be completed yet.
    void flatMapWaitsForInnerPublishers() {
        PassthroughSubject<int> outer;
        PassthroughSubject<QString> inner;
        Recorder<QString> r(outer.publisher().flatMap(
            [inner](int v) { return inner.publisher().map([v](QString s) { return s + QString::number(v); }); }));
        outer.send(1);
        inner.send("a");
        outer.sendCompletion(Completion::finished());
        QVERIFY(!r.completed());
        inner.sendCompletion(Completion::finished());
        QCOMPARE(r.values(), QList<QString>{"a1"});
        QVERIFY(r.finished());
    }

    void cancelStopsDelivery() {
        PassthroughSubject<int> subject;
        QList<int> got;
        {
            // The cancellable from sink cancels when destroyed, so leaving the block unsubscribes
            // and 2 is never seen.
            auto c = subject.publisher().sink([&](int v) { got << v; });
            subject.send(1);
        } // destroyed: cancelled
        subject.send(2);
        QCOMPARE(got, QList<int>{1});
        QVERIFY(!subject.hasSubscribers());

        CancellableSet set;
        // store hands the cancellable to the set, which keeps the subscription until clear()
        // cancels it; so 3 arrives and 4 does not.
        subject.publisher().sink([&](int v) { got << v; }).store(set);
        subject.send(3);
        set.clear();
        subject.send(4);
        QCOMPARE(got, (QList<int>{1, 3}));
    }

    // After the first completion, the subscriber ignores everything: the later value and failure
    // are dropped, and the completion handler runs once.
    void completionOnlyOnce() {
        auto pub = Publisher<int>::create([](Subscriber<int> s) {
            s.finish();
            s.value(1);
            s.fail(OtherError{});
        });
        int completions = 0;
        QList<int> values;
        // sink takes the completion handler first and the value handler second.
        auto c = pub.sink([&](Completion) { ++completions; }, [&](int v) { values << v; });
        QCOMPARE(completions, 1);
        QVERIFY(values.isEmpty());
    }

    // A new subscriber gets the current value at once. After sending 2 it sees 2, then 3, and
    // value() follows the last send.
    void currentValueSubjectReplaysCurrentValue() {
        CurrentValueSubject<int> subject(1);
        subject.send(2);
        Recorder<int> r(subject.publisher());
        subject.send(3);
        QCOMPARE(r.values(), (QList<int>{2, 3}));
        QCOMPARE(subject.value(), 3);
    }

    // Future runs its closure once when built and gives the promised value to every later
    // subscriber. Deferred instead builds a fresh publisher per subscription, so two recorders
    // mean two calls.
    void futureStartsAtOnceAndSharesResult() {
        int runs = 0;
        auto future = Future<int>([&](Promise<int> promise) {
            ++runs;
            promise(5);
        });
        QCOMPARE(runs, 1);
        Recorder<int> a(future);
        Recorder<int> b(future);
        QCOMPARE(runs, 1);
        QCOMPARE(a.values(), QList<int>{5});
        QCOMPARE(b.values(), QList<int>{5});

        int deferredRuns = 0;
        auto deferred = Deferred([&] {
            ++deferredRuns;
            return Just(1);
        });
        QCOMPARE(deferredRuns, 0);
        Recorder<int> c(deferred);
        Recorder<int> d(deferred);
        QCOMPARE(deferredRuns, 2);
    }

    // combineLatest emits nothing until both sides have a value, then one pair per change: (1,x),
    // (2,x), (2,y). It finishes only when both sides finish, but one side's failure fails it at
    // once.
    void combineLatestPairsLatestValues() {
        PassthroughSubject<int> a;
        PassthroughSubject<QString> b;
        Recorder<std::tuple<int, QString>> r(combineLatest(a.publisher(), b.publisher()));
        a.send(1);
        QVERIFY(r.values().isEmpty());
        b.send("x");
        a.send(2);
        b.send("y");
        const auto values = r.values();
        QCOMPARE(values.size(), 3);
        QCOMPARE(values[2], std::make_tuple(2, QString("y")));
        a.sendCompletion(Completion::finished());
        QVERIFY(!r.completed());
        b.sendCompletion(Completion::failure(OtherError{"b"}));
        QVERIFY(r.error()->is<OtherError>());
    }

    // Sources on two threads: the downstream is never entered twice at once and sees each source's
    // values in order, ending with the last of both.
    void combineLatestOfSourcesOnTwoThreads() {
        PassthroughSubject<int> a;
        PassthroughSubject<int> b;
        constexpr int last = 2000;
        std::atomic<int> inside = 0;
        std::atomic<bool> overlapped = false;
        QList<std::tuple<int, int>> seen;
        // inside counts the threads currently in the handler; any count other than 0 on entry
        // means two deliveries overlapped.
        auto c = combineLatest(a.publisher(), b.publisher()).sink([&](std::tuple<int, int> pair) {
            if (inside.fetch_add(1) != 0)
                overlapped = true;
            seen.append(pair);
            inside.fetch_sub(1);
        });
        std::atomic<int> ready = 0;
        // Each pool task captures a subject by value. Both spin on ready until the other has
        // started, so their sends run at the same time.
        for (const auto &subject : {a, b}) {
            QThreadPool::globalInstance()->start([subject, &ready] {
                ++ready;
                while (ready < 2)
                    QThread::yieldCurrentThread();
                for (int i = 1; i <= last; ++i)
                    subject.send(i);
            });
        }
        // waitForDone gives up after 20 s, which fails the check instead of hanging.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
        QVERIFY(!overlapped);
        QVERIFY(!seen.isEmpty());
        // Neither field may decrease between deliveries, which catches values of one source
        // arriving out of order; the final pair must hold both last values.
        for (int i = 1; i < seen.size(); ++i) {
            QVERIFY(std::get<0>(seen[i - 1]) <= std::get<0>(seen[i]));
            QVERIFY(std::get<1>(seen[i - 1]) <= std::get<1>(seen[i]));
        }
        QCOMPARE(seen.last(), std::make_tuple(last, last));
    }

    // A child token cancelled on its own is forgotten by its parent, so a long-lived flatMap does not
    // gather one entry per finished inner publisher; a child still running goes with its parent.
    void finishedChildTokensAreForgotten() {
        auto parent = std::make_shared<Subscription>();
        // 1000 children each cancelled on their own must leave no pending handler in the parent.
        for (int i = 0; i < 1000; ++i)
            parent->child()->cancel();
        QCOMPARE(parent->pendingHandlers(), std::size_t(0));
        // A live child counts as one pending handler and is cancelled along with its parent.
        const auto running = parent->child();
        QCOMPARE(parent->pendingHandlers(), std::size_t(1));
        parent->cancel();
        QVERIFY(running->isCancelled());
        QVERIFY(parent->child()->isCancelled()); // born cancelled
    }

    void receiveOnDeliversOnScheduler() {
        // From a pool thread to the main thread, in order.
        PassthroughSubject<int> subject;
        // Recorder notes the thread of each delivery, so every value and the completion must
        // arrive on the current, main thread, in sending order.
        Recorder<int> onMain(subject.publisher().receiveOn(mainScheduler()));
        QThreadPool::globalInstance()->start([subject] {
            for (int i = 0; i < 50; ++i)
                subject.send(i);
            subject.sendCompletion(Completion::finished());
        });
        // wait fails if completion does not come within kPatienceMs.
        QVERIFY(onMain.wait(kPatienceMs));
        QCOMPARE(onMain.values().size(), 50);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(onMain.values()[i], i);
        for (QThread *t : onMain.valueThreads())
            QCOMPARE(t, QThread::currentThread());
        QCOMPARE(onMain.completionThread(), QThread::currentThread());

        // From the main thread to the pool.
        Recorder<int> onPool(Just(1).receiveOn(globalScheduler()));
        // Just(1) moved to the global scheduler completes on a pool thread, not the main one.
        QVERIFY(onPool.wait(kPatienceMs));
        QVERIFY(onPool.completionThread() != QThread::currentThread());
    }

    // Qt makes timers of 2 s and more coarse unless asked otherwise, and those may fire up to 5 % early;
    // a scrub wait or an overlay hide scheduled on the main queue must not.
    void mainSchedulerDelaysNeverFireEarly() {
        // Delays from 2 s up, the range where a coarse timer could fire early.
        const QList<int> delays{2000, 2150, 2500, 2730, 3000};
        QElapsedTimer clock;
        clock.start();
        // -1 marks a delay that has not fired yet. The list is held by shared pointer so the
        // callbacks can still reach it.
        auto firedAt = std::make_shared<QList<qint64>>(delays.size(), -1);
        for (int i = 0; i < delays.size(); ++i)
            mainScheduler().scheduleAfter(Milliseconds(delays[i]),
                                          [firedAt, clock, i] { (*firedAt)[i] = clock.nsecsElapsed(); });
        // Spins the event loop for up to 10 s until every delay has fired.
        QTRY_VERIFY_WITH_TIMEOUT(!firedAt->contains(-1), 10000);
        for (int i = 0; i < delays.size(); ++i)
            QVERIFY2(firedAt->at(i) >= qint64(delays[i]) * 1000000,
                     qPrintable(QStringLiteral("%1 ms fired after %2 ns").arg(delays[i]).arg(firedAt->at(i))));
    }

    // subscribeOn moves the source's closure onto a pool thread, and completion then comes from
    // that same thread.
    void subscribeOnStartsWorkOnScheduler() {
        // Atomic because it is written on a pool thread and read on the main one.
        std::atomic<QThread *> workThread = nullptr;
        auto pub = Publisher<int>::create([&](Subscriber<int> s) {
            workThread = QThread::currentThread();
            s.value(1);
            s.finish();
        });
        Recorder<int> r(pub.subscribeOn(globalScheduler()));
        QVERIFY(r.wait(kPatienceMs));
        QVERIFY(workThread.load() != nullptr);
        QVERIFY(workThread.load() != QThread::currentThread());
        QCOMPARE(r.completionThread(), workThread.load());
    }

    // With a 2500 ms interval, a value is published only after 2500 ms with no newer one. In the
    // move resets timer row, sends at 0, 2400 and 4800 are each under 2500 ms apart, so only value
    // 2 comes out, at 7300.
    void debounceOnVirtualTime_data() {
        QTest::addColumn<QList<int>>("sendTimes"); // ms at which values 0,1,2,... are sent
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("single value after interval") << QList<int>{0} << QList<int>{0};
        QTest::newRow("burst gives last") << QList<int>{0, 100, 200} << QList<int>{2};
        QTest::newRow("gap longer than interval") << QList<int>{0, 3000} << QList<int>{0, 1};
        // A gap exactly equal to the interval still lets value 0 out, so the deadline counts as
        // reached on equality.
        QTest::newRow("gap equal to interval publishes") << QList<int>{0, 2500} << QList<int>{0, 1};
        QTest::newRow("move resets timer") << QList<int>{0, 2400, 4800} << QList<int>{2};
    }
    void debounceOnVirtualTime() {
        QFETCH(QList<int>, sendTimes);
        QFETCH(QList<int>, expected);
        VirtualTimeScheduler clock;
        PassthroughSubject<int> subject;
        QList<int> got;
        auto c = subject.publisher().debounce(2500ms, clock).sink([&](int v) { got << v; });
        int now = 0;
        for (int i = 0; i < sendTimes.size(); ++i) {
            // Advances by the gap to the next send time before sending, so each value is sent at
            // its virtual time.
            clock.advance(std::chrono::milliseconds(sendTimes[i] - now));
            now = sendTimes[i];
            subject.send(i);
        }
        // Passes any pending deadline, so the last held value is published before the comparison.
        clock.advance(10000ms);
        QCOMPARE(got, expected);
    }

    // With a 1000 ms window, a value sent while no window is open goes out at once and opens one.
    // When the window ends, the latest value held in it is published, or the first one when latest
    // is false. Steady typing: 0 goes at 0, 2 at 1000 and 4 at 2000, before 5 is sent; 5 then goes
    // at 3000.
    void throttleOnVirtualTime_data() {
        QTest::addColumn<QList<int>>("sendTimes");
        QTest::addColumn<bool>("latest");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<QList<int>>("expectedTimes");
        QTest::newRow("first at once") << QList<int>{0} << true << QList<int>{0} << QList<int>{0};
        QTest::newRow("latest of window")
            << QList<int>{0, 100, 200, 300} << true << QList<int>{0, 3} << QList<int>{0, 1000};
        QTest::newRow("first of window") << QList<int>{0, 100, 200, 300} << false << QList<int>{0, 1}
                                         << QList<int>{0, 1000};
        QTest::newRow("quiet window closes") << QList<int>{0, 2500} << true << QList<int>{0, 1} << QList<int>{0, 2500};
        QTest::newRow("steady typing") << QList<int>{0, 400, 800, 1200, 1600, 2000} << true << QList<int>{0, 2, 4, 5}
                                       << QList<int>{0, 1000, 2000, 3000};
    }
    void throttleOnVirtualTime() {
        QFETCH(QList<int>, sendTimes);
        QFETCH(bool, latest);
        QFETCH(QList<int>, expected);
        QFETCH(QList<int>, expectedTimes);
        VirtualTimeScheduler clock;
        PassthroughSubject<int> subject;
        QList<int> got, times;
        // Records the virtual time of each delivery in ms next to its value.
        auto c = subject.publisher().throttle(1000ms, clock, latest).sink([&](int v) {
            got << v;
            times << int(clock.now().count());
        });
        int now = 0;
        for (int i = 0; i < sendTimes.size(); ++i) {
            clock.advance(std::chrono::milliseconds(sendTimes[i] - now));
            now = sendTimes[i];
            subject.send(i);
            clock.run();
        }
        clock.advance(10000ms);
        QCOMPARE(got, expected);
        QCOMPARE(times, expectedTimes);
    }

    void failureReachesDownstreamThroughReceiveOn_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("flatMap inner fails") << 0;
        QTest::newRow("flatMap upstream fails") << 1;
        QTest::newRow("combineLatest one side fails") << 2;
    }
    void failureReachesDownstreamThroughReceiveOn() {
        // The failing operator must not cancel the downstream before the queued failure is delivered.
        QFETCH(int, kind);
        const auto fail = Fail<int>(OtherError{"x"});
        // map turns the pair back into an int so all three kinds share the Publisher<int> type.
        Publisher<int> pub =
            kind == 0   ? Just(1).flatMap([fail](int) { return fail; })
            : kind == 1 ? fail.flatMap([](int v) { return Just(v); })
                        : combineLatest(Just(1), fail).map([](std::tuple<int, int> t) { return std::get<0>(t); });
        VirtualTimeScheduler clock;
        Recorder<int> r(pub.receiveOn(clock));
        // The failure is only queued on the virtual clock, so the recorder can see it only after
        // run().
        clock.run();
        QVERIFY(r.completed());
        QVERIFY(r.error() && r.error()->is<OtherError>());
    }

    void finishedSubscriptionReleasesItsChain_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("retry") << 0;
        QTest::newRow("throttle") << 1;
        QTest::newRow("flatMap of retried inner") << 2;
    }
    void finishedSubscriptionReleasesItsChain() {
        // A finished subscription whose cancellable is still kept (as a view model keeps its set) must
        // not keep the handlers and what they captured alive.
        QFETCH(int, kind);
        // Both sink handlers capture token. After the local owner is reset, weak expires only if
        // the finished chain has dropped those handlers.
        auto token = std::make_shared<int>(0);
        std::weak_ptr<int> weak = token;
        VirtualTimeScheduler clock;
        CancellableSet kept;
        {
            auto runs = std::make_shared<std::atomic<int>>(0);
            PassthroughSubject<int> subject;
            // Kind 0 retries a source that fails once, so it finishes on its own; kinds 1 and 2
            // finish when the subject does.
            Publisher<int> pub =
                kind == 0   ? countingSource(runs, 1).retry(1)
                : kind == 1 ? subject.publisher().throttle(100ms, clock, true)
                            : subject.publisher().flatMap([runs](int) { return countingSource(runs, 1).retry(1); });
            pub.sink([token](Completion) {}, [token](int) {}).store(kept);
            subject.send(1);
            subject.send(2);
            subject.sendCompletion(Completion::finished());
            // Lets the throttle window of kind 1 close.
            clock.advance(1000ms);
        }
        token.reset();
        // The set still holds the cancellable, so the release has to come from the finished
        // subscription itself.
        QCOMPARE(kept.size(), std::size_t(1));
        QVERIFY(weak.expired());
    }

    void currentValueSubjectUnderConcurrentSendAndSubscribe() {
        // Every subscriber sees increasing values and ends with the last one, however its subscription
        // interleaves with the sends; cancelling meanwhile is safe.
        CurrentValueSubject<int> subject(0);
        constexpr int last = 3000;
        std::atomic<bool> started = false;
        // The sends run on a pool thread while the main thread subscribes. Waiting for started
        // makes the subscriptions overlap the sends.
        QThreadPool::globalInstance()->start([subject, &started] {
            started = true;
            for (int i = 1; i <= last; ++i)
                subject.send(i);
        });
        while (!started)
            QThread::yieldCurrentThread();
        std::vector<std::unique_ptr<Recorder<int>>> recorders;
        // 300 recorders; each odd index cancels the even one before it, so half are cancelled
        // while sends continue.
        for (int i = 0; i < 300; ++i) {
            recorders.push_back(std::make_unique<Recorder<int>>(subject.publisher()));
            if (i % 2 == 1)
                recorders[i - 1]->cancel(); // the even ones are cancelled while the sends go on
        }
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        for (int i = 0; i < int(recorders.size()); ++i) {
            const QList<int> values = recorders[i]->values();
            for (int j = 1; j < values.size(); ++j)
                QVERIFY2(values[j - 1] < values[j], qPrintable(QStringLiteral("subscriber %1").arg(i)));
            // Only the odd recorders stayed subscribed, so only they must end with 3000; the
            // cancelled ones need only be increasing.
            if (i % 2 == 1)
                QCOMPARE(values.last(), last);
        }
    }

    void handleEventsSeesLifecycle() {
        QStringList events;
        // Just(1) runs the subscribe, value and completion hooks synchronously and in lifecycle
        // order.
        Recorder<int> r(Just(1).handleEvents([&] { events << "subscribe"; }, [&](const int &) { events << "value"; },
                                             [&](const Completion &) { events << "completion"; }));
        QCOMPARE(events, (QStringList{"subscribe", "value", "completion"}));

        // A cancel is seen only before completion, also for an inner publisher whose finished chain
        // flatMap releases.
        events.clear();
        PassthroughSubject<int> outer;
        PassthroughSubject<int> pending;
        // Value 1 maps to Just(1), which finishes at once; value 2 maps to the pending subject,
        // which never does. Each inner only hooks cancel.
        auto inner = [&](int v) {
            const auto source = v == 1 ? Just(1) : pending.publisher();
            return source.handleEvents({}, {}, {}, [&events, v] { events << QString("cancel %1").arg(v); });
        };
        Recorder<int> nested(outer.publisher().flatMap(inner));
        outer.send(1);
        outer.send(2);
        QVERIFY(events.isEmpty());
        // The cancel reaches only the inner that is still running; inner 1 had already finished,
        // so its hook stays silent.
        nested.cancel();
        QCOMPARE(events, QStringList{"cancel 2"});
    }
};

// Supplies main(), which creates the application object and runs every slot.
QTEST_MAIN(TestPublisher)
#include "tst_publisher.moc"
