#include "platform/KeyringUnlock.h"

#include "platform/Logging.h"
#include "platform/SessionBus.h"

#include <QTimer>

// GLib's headers name a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <memory>
#include <utility>
#include <vector>

namespace platform {

namespace {

using namespace std::chrono_literals;
using Ready = std::function<void(std::optional<KeychainError>)>;

// The attributes qtkeychain gives every item it keeps through libsecret (its schema "org.qt.keychain",
// matched without the schema's name): the account as "user", the service as "server".
const SecretSchema *itemSchema() {
    static SecretSchema *const schema =
        secret_schema_new("org.qt.keychain", SECRET_SCHEMA_DONT_MATCH_NAME, "user", SECRET_SCHEMA_ATTRIBUTE_STRING,
                          "server", SECRET_SCHEMA_ATTRIBUTE_STRING, "type", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    return schema;
}

// The error's message; the error is freed.
QString takeMessage(GError *error) {
    const QString message = error ? QString::fromUtf8(error->message) : QString();
    g_clear_error(&error);
    return message;
}

// The keyring's window this process asked for, while it is up, and the operations that wait for its
// answer: gnome-keyring shows one window at a time, and a second ask would only come up after it.
struct Window {
    std::vector<std::shared_ptr<Ready>> waiters;
};
// Touched on the keychain thread only.
Window *s_window = nullptr;

void answerWaiters(const std::optional<KeychainError> &answer) {
    const std::unique_ptr<Window> window(std::exchange(s_window, nullptr));
    for (const std::shared_ptr<Ready> &waiter : window->waiters) {
        if (Ready ready = std::exchange(*waiter, {}))
            ready(answer);
    }
}

// Waits for the answer of the window that is up, at most `viewerWait`.
void awaitWindow(std::chrono::milliseconds viewerWait, Ready ready) {
    std::erase_if(s_window->waiters, [](const std::shared_ptr<Ready> &waiter) { return !*waiter; });
    auto waiter = std::make_shared<Ready>(std::move(ready));
    s_window->waiters.push_back(waiter);
    QTimer::singleShot(viewerWait, [waiter, viewerWait] {
        if (Ready ready = std::exchange(*waiter, {}))
            ready(KeychainError{KeychainError::Kind::Unanswered,
                                QStringLiteral("its window was not answered within %1 s").arg(viewerWait / 1s)});
    });
}

void unlocked(GObject *service, GAsyncResult *result, gpointer) {
    GError *error = nullptr;
    GList *objects = nullptr;
    const gint count = secret_service_unlock_finish(SECRET_SERVICE(service), result, &objects, &error);
    g_list_free_full(objects, g_object_unref);
    if (count > 0) {
        g_clear_error(&error);
        return answerWaiters(std::nullopt);
    }
    // gnome-keyring answers a closed window, and one it could not show, alike: nothing unlocked.
    const QString why = error ? takeMessage(error) : QStringLiteral("its window was closed, or could not be shown");
    answerWaiters(
        KeychainError{KeychainError::Kind::AccessDenied, QStringLiteral("the keyring stayed locked: ") + why});
}

void created(GObject *, GAsyncResult *result, gpointer) {
    GError *error = nullptr;
    if (SecretCollection *collection = secret_collection_create_finish(result, &error)) {
        g_object_unref(collection);
        return answerWaiters(std::nullopt);
    }
    answerWaiters(KeychainError{KeychainError::Kind::AccessDenied,
                                QStringLiteral("no default keyring was made: ") + takeMessage(error)});
}

// One operation's questions to the Secret Service, and its wait for the viewer where one is needed.
// Owns itself from start() to its end.
class Preparation {
public:
    Preparation(KeyringNeed need, const QString &service, const QString &account, std::chrono::milliseconds viewerWait,
                std::function<bool()> askViewer, Ready ready)
        : m_need(need), m_service(service.toUtf8()), m_account(account.toUtf8()), m_viewerWait(viewerWait),
          m_askViewer(std::move(askViewer)), m_ready(std::move(ready)) {}
    ~Preparation() {
        if (m_secrets)
            g_object_unref(m_secrets);
    }
    Preparation(const Preparation &) = delete;
    Preparation &operator=(const Preparation &) = delete;

    void start() { secret_service_get(SECRET_SERVICE_NONE, nullptr, &Preparation::connected, this); }

private:
    static void connected(GObject *, GAsyncResult *result, gpointer data) {
        auto *self = static_cast<Preparation *>(data);
        GError *error = nullptr;
        self->m_secrets = secret_service_get_finish(result, &error);
        if (!self->m_secrets)
            return self->proceed(error);
        if (self->m_need == KeyringNeed::defaultKeyring) {
            secret_collection_for_alias(self->m_secrets, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr,
                                        &Preparation::foundDefault, self);
            return;
        }
        GHashTable *attributes = secret_attributes_build(itemSchema(), "user", self->m_account.constData(), "server",
                                                         self->m_service.constData(), nullptr);
        secret_service_search(self->m_secrets, itemSchema(), attributes, SECRET_SEARCH_ALL, nullptr,
                              &Preparation::foundItems, self);
        g_hash_table_unref(attributes);
    }

    static void foundDefault(GObject *, GAsyncResult *result, gpointer data) {
        auto *self = static_cast<Preparation *>(data);
        GError *error = nullptr;
        SecretCollection *collection = secret_collection_for_alias_finish(result, &error);
        if (error)
            return self->proceed(error);
        if (!collection)
            return self->askViewer(nullptr); // no default keyring: the write would make one
        if (!secret_collection_get_locked(collection)) {
            g_object_unref(collection);
            return self->proceed(nullptr);
        }
        self->askViewer(g_list_append(nullptr, collection));
    }

    static void foundItems(GObject *, GAsyncResult *result, gpointer data) {
        auto *self = static_cast<Preparation *>(data);
        GError *error = nullptr;
        GList *items = secret_service_search_finish(self->m_secrets, result, &error);
        if (error)
            return self->proceed(error);
        GList *locked = nullptr;
        for (GList *item = items; item; item = item->next) {
            if (secret_item_get_locked(SECRET_ITEM(item->data)))
                locked = g_list_append(locked, g_object_ref(item->data));
        }
        g_list_free_full(items, g_object_unref);
        if (!locked)
            return self->proceed(nullptr); // nothing locked: the keyring does not ask
        self->askViewer(locked);
    }

    // The operation may run; a question the Secret Service could not answer is left to it.
    void proceed(GError *error) {
        if (error)
            qCInfo(lcPlatform).noquote() << "The keyring's state could not be asked:" << takeMessage(error);
        finish(std::nullopt);
    }

    // Asks the viewer to unlock `locked` (taken), or to make a default keyring when it is null.
    void askViewer(GList *locked) {
        if (!m_askViewer()) { // no one waits any more
            g_list_free_full(locked, g_object_unref);
            delete this;
            return;
        }
        if (!s_window) {
            s_window = new Window;
            qCInfo(lcPlatform).noquote() << QStringLiteral(
                                                "%1; its own window asks the viewer, who is waited for %2 s at most")
                                                .arg(locked ? QStringLiteral("The keyring is locked")
                                                            : QStringLiteral("There is no default keyring"))
                                                .arg(m_viewerWait / 1s);
            if (locked)
                secret_service_unlock(m_secrets, locked, nullptr, &unlocked, nullptr);
            else
                secret_collection_create(m_secrets, "Default keyring", SECRET_COLLECTION_DEFAULT,
                                         SECRET_COLLECTION_CREATE_NONE, nullptr, &created, nullptr);
        }
        g_list_free_full(locked, g_object_unref);
        awaitWindow(m_viewerWait, std::move(m_ready));
        delete this;
    }

    void finish(const std::optional<KeychainError> &outcome) {
        const Ready ready = std::move(m_ready);
        delete this;
        ready(outcome);
    }

    KeyringNeed m_need;
    QByteArray m_service;
    QByteArray m_account;
    std::chrono::milliseconds m_viewerWait;
    std::function<bool()> m_askViewer;
    Ready m_ready;
    SecretService *m_secrets = nullptr;
};

} // namespace

void prepareKeyring(KeyringNeed need, const QString &service, const QString &account,
                    std::chrono::milliseconds viewerWait, std::function<bool()> askViewer,
                    std::function<void(std::optional<KeychainError>)> ready) {
    // Without a session bus libsecret would start one of its own; the operation reports there is none.
    if (sessionBusAddress().isEmpty())
        return ready(std::nullopt);
    (new Preparation(need, service, account, viewerWait, std::move(askViewer), std::move(ready)))->start();
}

} // namespace platform
