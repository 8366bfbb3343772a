#include "platform/Keychain.h"

#include "platform/Logging.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <atomic>
#include <future>
#include <memory>

namespace platform {

namespace {

using namespace std::chrono_literals;

std::atomic<std::chrono::milliseconds::rep> s_timeoutMs{std::chrono::milliseconds(30s).count()};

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

Outcome failure(KeychainError::Kind kind, const QString &message) {
    Outcome outcome;
    outcome.code = QKeychain::OtherError;
    outcome.error = KeychainError{kind, message};
    return outcome;
}

// Runs one job on the keychain thread and waits for its outcome.
Outcome runJob(Operation operation, const QString &service, const QString &account, const QByteArray &data) {
    KeychainThread *thread = KeychainThread::instance();
    if (!thread)
        return failure(KeychainError::Kind::NoKeychain, QStringLiteral("no application instance"));
    if (thread->isCurrent()) // waiting here would wait on ourselves
        return failure(KeychainError::Kind::Other, QStringLiteral("called from the keychain thread"));

    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> future = promise->get_future();
    thread->post([operation, service, account, data, promise] {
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
        QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job *finished) {
            Outcome outcome{finished->error(), finished->errorString(), {}, std::nullopt};
            if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished);
                read && outcome.code == QKeychain::NoError)
                outcome.data = read->binaryData();
            promise->set_value(std::move(outcome));
        });
        job->start();
    });

    const auto limit = std::chrono::milliseconds(s_timeoutMs.load());
    if (future.wait_for(limit) != std::future_status::ready)
        return failure(KeychainError::Kind::TimedOut, QStringLiteral("no answer within %1 ms").arg(limit.count()));
    return future.get();
}

// As runJob(), with every failure other than "no such item" turned into an error and logged.
Outcome run(Operation operation, const QString &service, const QString &account, const QByteArray &data = {}) {
    Outcome outcome = runJob(operation, service, account, data);
    if (!outcome.error && outcome.code != QKeychain::NoError && outcome.code != QKeychain::EntryNotFound)
        outcome.error = toError(outcome);
    if (outcome.error)
        logFailure(operation, service, account, *outcome.error);
    return outcome;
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
    case Kind::Other:
        text = QStringLiteral("The keychain reported an error");
        break;
    }
    return message.isEmpty() ? text : text + QStringLiteral(": ") + message;
}

Result<std::optional<QByteArray>> Keychain::readData(const QString &service, const QString &account) {
    const Outcome outcome = run(Operation::Read, service, account);
    if (outcome.error)
        return Error(*outcome.error);
    if (outcome.code == QKeychain::EntryNotFound)
        return std::optional<QByteArray>();
    return std::optional<QByteArray>(outcome.data);
}

std::optional<Error> Keychain::writeData(const QString &service, const QString &account, const QByteArray &data) {
    const Outcome outcome = run(Operation::Write, service, account, data);
    if (outcome.error)
        return Error(*outcome.error);
    if (outcome.code != QKeychain::NoError) // "no such item" means nothing was written
        return Error(toError(outcome));
    return std::nullopt;
}

// A missing item counts as removed.
std::optional<Error> Keychain::remove(const QString &service, const QString &account) {
    const Outcome outcome = run(Operation::Remove, service, account);
    if (outcome.error)
        return Error(*outcome.error);
    return std::nullopt;
}

std::chrono::milliseconds Keychain::timeout() {
    return std::chrono::milliseconds(s_timeoutMs.load());
}

void Keychain::setTimeoutForTesting(std::chrono::milliseconds timeout) {
    s_timeoutMs.store(timeout.count());
}

} // namespace platform
