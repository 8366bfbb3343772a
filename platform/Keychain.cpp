#include "platform/Keychain.h"

#include "platform/KeyringUnlock.h"
#include "platform/Logging.h"
#include "platform/Scheduler.h"
#include "platform/SessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutex>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <atomic>
#include <future>
#include <memory>

namespace platform {

namespace {

using namespace std::chrono_literals;

// A keychain answers in milliseconds; one that has not answered in a few seconds is stuck, and waiting
// longer only keeps the viewer waiting. (A locked one answers, and asks the viewer: see below.)
std::atomic<std::chrono::milliseconds::rep> s_timeoutMs{std::chrono::milliseconds(5s).count()};
// A keyring asking for its password waits for a person: long enough to find the keyboard and type it,
// short enough that a window left alone ends in an answer while the viewer may still be there.
std::atomic<std::chrono::milliseconds::rep> s_viewerWaitMs{std::chrono::milliseconds(2min).count()};

// How far one call has got, shared by its caller and the keychain thread.
class JobState {
public:
    // The keyring is about to ask the viewer: the caller waits for the answer. False once it gave up.
    bool awaitViewer() { return advance(Phase::awaitingViewer); }
    // The caller stops waiting, unless the keyring asks the viewer; true when it stopped.
    bool giveUp() { return advance(Phase::givenUp); }
    void giveUpAnyway() { m_phase.store(Phase::givenUp); }
    bool givenUp() const { return m_phase.load() == Phase::givenUp; }

private:
    enum class Phase { running, awaitingViewer, givenUp };
    bool advance(Phase to) {
        Phase from = Phase::running;
        return m_phase.compare_exchange_strong(from, to);
    }
    std::atomic<Phase> m_phase{Phase::running};
};

// What a finished qtkeychain job reported.
struct Outcome {
    QKeychain::Error code = QKeychain::NoError;
    QString message;
    QByteArray data;
    // Set for every failure other than "no such item".
    std::optional<KeychainError> error;
};

// The one thread on which every keychain job is created, started and finished. qtkeychain queues
// its jobs in a process-wide executor that is not thread-safe, and its Secret Service backend
// (libsecret) delivers results in the GLib main context of the thread that started the job, which
// for a QThread is that thread's own event loop. Callers block only on a future, never on an event
// loop the keychain needs, so a call from the GUI thread cannot deadlock.
class KeychainThread {
public:
    // nullptr without a QCoreApplication (or after it has gone).
    static KeychainThread *instance() {
        QMutexLocker lock(&s_mutex);
        if (!s_instance && QCoreApplication::instance()) {
            s_instance = new KeychainThread;
            qAddPostRoutine(&KeychainThread::shutDown);
        }
        return s_instance;
    }

    bool isCurrent() const { return QThread::currentThread() == m_thread; }

    template <class Work> void post(Work work) {
        QMetaObject::invokeMethod(m_context, std::move(work), Qt::QueuedConnection);
    }

private:
    KeychainThread() : m_thread(new QThread), m_context(new QObject) {
        m_thread->setObjectName(QStringLiteral("keychain"));
        m_context->moveToThread(m_thread);
        m_thread->start();
    }

    ~KeychainThread() {
        m_thread->quit();
        m_thread->wait();
        delete m_context;
        delete m_thread;
    }

    static void shutDown() {
        QMutexLocker lock(&s_mutex);
        delete s_instance;
        s_instance = nullptr;
    }

    static inline QMutex s_mutex;
    static inline KeychainThread *s_instance = nullptr;

    QThread *m_thread;
    QObject *m_context;
};

enum class Operation { Read, Write, Remove };

KeychainError toError(const Outcome &outcome) {
    KeychainError::Kind kind = KeychainError::Kind::Other;
    switch (outcome.code) {
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        kind = KeychainError::Kind::AccessDenied;
        break;
    case QKeychain::NoBackendAvailable:
        kind = KeychainError::Kind::NoKeychain;
        break;
    default:
        break;
    }
    return KeychainError{kind, outcome.message};
}

const char *operationName(Operation operation) {
    switch (operation) {
    case Operation::Read:
        return "read";
    case Operation::Write:
        return "write";
    case Operation::Remove:
        return "remove";
    }
    return "";
}

// Never logs item data: only where it was and what went wrong.
void logFailure(Operation operation, const QString &service, const QString &account, const KeychainError &error) {
    qCWarning(lcPlatform).noquote() << "Keychain" << operationName(operation) << "of" << service << "/" << account
                                    << "failed:" << error.description();
}

// Whether the Secret Service cannot be reached at all: no session bus set up, none answering at its
// address, or one on which no secret service runs nor can be started. The keychain library says so
// only in words of its own (in the viewer's language), so after a failure the bus is asked. A bus
// that does not answer the question in time is not taken for one without the service; one that gives
// no usable answer to the probe is not connected to at all, and the question is asked where this thread
// does not wait for it past the keychain's time limit (a connect to a bus that hangs would hold this
// thread, and the quit that joins it, for as long as the bus hangs).
bool secretServiceUnreachable() {
    const QString address = sessionBusAddress();
    if (address.isEmpty())
        return true;
    switch (probeBus(address)) {
    case BusAnswer::refused:
        return true;
    case BusAnswer::unusable:
        return false;
    case BusAnswer::answered:
    case BusAnswer::unprobed:
        break;
    }
    const int limitMs = int(s_timeoutMs.load());
    const std::optional<bool> unreachable = askBus(
        address,
        [limitMs](QDBusConnection &bus) {
            if (!bus.isConnected())
                return true;
            const QString secrets = QStringLiteral("org.freedesktop.secrets");
            const auto ask = [&bus, limitMs](const QString &method, const QVariantList &arguments) {
                QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                                   QStringLiteral("/org/freedesktop/DBus"),
                                                                   QStringLiteral("org.freedesktop.DBus"), method);
                call.setArguments(arguments);
                return bus.call(call, QDBus::Block, limitMs);
            };
            const QDBusMessage owned = ask(QStringLiteral("NameHasOwner"), {secrets});
            const QDBusMessage startable = ask(QStringLiteral("ListActivatableNames"), {});
            return owned.type() == QDBusMessage::ReplyMessage && !owned.arguments().value(0).toBool() &&
                   startable.type() == QDBusMessage::ReplyMessage &&
                   !startable.arguments().value(0).toStringList().contains(secrets);
        },
        std::chrono::milliseconds(2 * limitMs));
    return unreachable.value_or(false);
}

Outcome failure(KeychainError::Kind kind, const QString &message) {
    Outcome outcome;
    outcome.code = QKeychain::OtherError;
    outcome.error = KeychainError{kind, message};
    return outcome;
}

// Runs one qtkeychain job on the keychain thread; `done` runs there with its outcome.
void runJob(Operation operation, const QString &service, const QString &account, const QByteArray &data,
            const std::function<void(Outcome)> &done) {
    QKeychain::Job *job = nullptr;
    switch (operation) {
    case Operation::Read:
        job = new QKeychain::ReadPasswordJob(service);
        break;
    case Operation::Write: {
        auto *write = new QKeychain::WritePasswordJob(service);
        write->setBinaryData(data);
        job = write;
        break;
    }
    case Operation::Remove:
        job = new QKeychain::DeletePasswordJob(service);
        break;
    }
    job->setKey(account);
    job->setInsecureFallback(false); // never store a secret in a clear-text file
    job->setAutoDelete(true);
    QObject::connect(job, &QKeychain::Job::finished, job, [done](QKeychain::Job *finished) {
        Outcome outcome{finished->error(), finished->errorString(), {}, std::nullopt};
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished);
            read && outcome.code == QKeychain::NoError)
            outcome.data = read->binaryData();
        if (outcome.code == QKeychain::OtherError && secretServiceUnreachable())
            outcome.error = KeychainError{KeychainError::Kind::NoKeychain, outcome.message};
        done(std::move(outcome));
    });
    job->start();
}

// Starts one job on the keychain thread once the keyring is ready for it (its window may ask the viewer
// to unlock it first); `done` runs there with the outcome, unless the caller gave up before the job
// started: then it does not run at all, so nothing is written behind the caller's back. False (and
// `done` never runs) when there is no keychain thread, or when called from it.
bool startJob(Operation operation, const QString &service, const QString &account, const QByteArray &data,
              const std::shared_ptr<JobState> &state, std::function<void(Outcome)> done) {
    KeychainThread *thread = KeychainThread::instance();
    if (!thread || thread->isCurrent())
        return false;
    thread->post([operation, service, account, data, state, done = std::move(done)] {
        prepareKeyring(
            operation == Operation::Write ? KeyringNeed::defaultKeyring : KeyringNeed::item, service, account,
            std::chrono::milliseconds(s_viewerWaitMs.load()), [state] { return state->awaitViewer(); },
            [operation, service, account, data, state, done](const std::optional<KeychainError> &refused) {
                if (state->givenUp())
                    return;
                if (refused)
                    return done(failure(refused->kind, refused->message));
                runJob(operation, service, account, data, done);
            });
    });
    return true;
}

Outcome notStarted() {
    return KeychainThread::instance()
               ? failure(KeychainError::Kind::Other, QStringLiteral("called from the keychain thread"))
               : failure(KeychainError::Kind::NoKeychain, QStringLiteral("no application instance"));
}

Outcome timedOut(std::chrono::milliseconds limit) {
    return failure(KeychainError::Kind::TimedOut, QStringLiteral("no answer within %1 ms").arg(limit.count()));
}

// Every failure other than "no such item" turned into an error, and logged.
Outcome checked(Outcome outcome, Operation operation, const QString &service, const QString &account) {
    if (!outcome.error && outcome.code != QKeychain::NoError && outcome.code != QKeychain::EntryNotFound)
        outcome.error = toError(outcome);
    if (outcome.error)
        logFailure(operation, service, account, *outcome.error);
    return outcome;
}

// How long a caller still waits once the keyring asks the viewer: the viewer's answer (the keychain
// thread reports a window left unanswered itself), then the job.
std::chrono::milliseconds viewerWaitThenJob() {
    return std::chrono::milliseconds(s_viewerWaitMs.load() + s_timeoutMs.load());
}

// Runs one job and waits for its outcome, at most the time limit, or the viewer's answer and the job.
Outcome run(Operation operation, const QString &service, const QString &account, const QByteArray &data = {}) {
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> future = promise->get_future();
    const auto state = std::make_shared<JobState>();
    if (!startJob(operation, service, account, data, state,
                  [promise](Outcome outcome) { promise->set_value(outcome); }))
        return checked(notStarted(), operation, service, account);
    const auto limit = std::chrono::milliseconds(s_timeoutMs.load());
    if (future.wait_for(limit) != std::future_status::ready) {
        if (state->giveUp())
            return checked(timedOut(limit), operation, service, account);
        const auto more = viewerWaitThenJob();
        if (future.wait_for(more) != std::future_status::ready) {
            state->giveUpAnyway();
            return checked(timedOut(limit + more), operation, service, account);
        }
    }
    return checked(future.get(), operation, service, account);
}

// Runs one job without waiting: its outcome, or the time-out, is delivered on the main thread. A job
// that started is not stopped by the time-out; its late answer is dropped.
Publisher<Outcome> runLater(Operation operation, const QString &service, const QString &account,
                            const QByteArray &data = {}) {
    return Publisher<Outcome>::create([=](Subscriber<Outcome> subscriber) {
        auto settled = std::make_shared<std::atomic<bool>>(false);
        const auto settle = [=](Outcome outcome) {
            if (settled->exchange(true))
                return;
            mainScheduler().schedule([=] {
                subscriber.value(checked(outcome, operation, service, account));
                subscriber.finish();
            });
        };
        const auto state = std::make_shared<JobState>();
        if (!startJob(operation, service, account, data, state, settle))
            return settle(notStarted());
        const auto limit = std::chrono::milliseconds(s_timeoutMs.load());
        mainScheduler().scheduleAfter(limit, [settle, limit, state] {
            if (state->giveUp())
                return settle(timedOut(limit));
            const auto more = viewerWaitThenJob();
            mainScheduler().scheduleAfter(more, [settle, limit, more, state] {
                state->giveUpAnyway();
                settle(timedOut(limit + more));
            });
        });
    });
}

std::optional<QByteArray> readResult(const Outcome &outcome) {
    if (outcome.error)
        throw Error(*outcome.error);
    if (outcome.code == QKeychain::EntryNotFound)
        return std::nullopt;
    return outcome.data;
}

Void writeResult(const Outcome &outcome) {
    if (outcome.error)
        throw Error(*outcome.error);
    if (outcome.code != QKeychain::NoError) // "no such item" means nothing was written
        throw Error(toError(outcome));
    return {};
}

Void removeResult(const Outcome &outcome) {
    if (outcome.error) // a missing item counts as removed
        throw Error(*outcome.error);
    return {};
}

// A thrown result as the synchronous calls give it.
template <class F> std::optional<Error> caught(F f) {
    try {
        f();
    } catch (const Error &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

QString KeychainError::description() const {
    QString text;
    switch (kind) {
    case Kind::NoKeychain:
        text = QStringLiteral("The keychain is not available");
        break;
    case Kind::AccessDenied:
        text = QStringLiteral("Access to the keychain was denied");
        break;
    case Kind::TimedOut:
        text = QStringLiteral("The keychain did not answer in time");
        break;
    case Kind::Unanswered:
        text = QStringLiteral("The keyring's window was not answered in time");
        break;
    case Kind::Other:
        text = QStringLiteral("The keychain reported an error");
        break;
    }
    return message.isEmpty() ? text : text + QStringLiteral(": ") + message;
}

Publisher<std::optional<QByteArray>> Keychain::read(const QString &service, const QString &account) {
    return runLater(Operation::Read, service, account).tryMap(&readResult);
}

Publisher<Void> Keychain::write(const QString &service, const QString &account, const QByteArray &data) {
    return runLater(Operation::Write, service, account, data).tryMap(&writeResult);
}

Publisher<Void> Keychain::erase(const QString &service, const QString &account) {
    return runLater(Operation::Remove, service, account).tryMap(&removeResult);
}

Result<std::optional<QByteArray>> Keychain::readData(const QString &service, const QString &account) {
    const Outcome outcome = run(Operation::Read, service, account);
    std::optional<QByteArray> data;
    if (std::optional<Error> error = caught([&] { data = readResult(outcome); }))
        return *error;
    return data;
}

std::optional<Error> Keychain::writeData(const QString &service, const QString &account, const QByteArray &data) {
    const Outcome outcome = run(Operation::Write, service, account, data);
    return caught([&] { writeResult(outcome); });
}

std::optional<Error> Keychain::remove(const QString &service, const QString &account) {
    const Outcome outcome = run(Operation::Remove, service, account);
    return caught([&] { removeResult(outcome); });
}

std::chrono::milliseconds Keychain::timeout() {
    return std::chrono::milliseconds(s_timeoutMs.load());
}

void Keychain::setTimeoutForTesting(std::chrono::milliseconds timeout) {
    s_timeoutMs.store(timeout.count());
}

std::chrono::milliseconds Keychain::viewerWait() {
    return std::chrono::milliseconds(s_viewerWaitMs.load());
}

void Keychain::setViewerWaitForTesting(std::chrono::milliseconds wait) {
    s_viewerWaitMs.store(wait.count());
}

} // namespace platform
