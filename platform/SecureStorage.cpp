/*
 * Implements SecureStore on top of Keychain by storing each value as the compact UTF-8 JSON text
 * of one value and parsing it back on read. The blocking members call Keychain's synchronous
 * functions and turn a failure into a printed warning plus false or nullopt. The Later members
 * wrap Keychain's publishers so a failure is printed but still reaches the subscriber. Text that
 * is not one JSON value is printed with a fixed message and reads as Null.
 */
#include "platform/SecureStorage.h"

#include "platform/Keychain.h"
#include "platform/Logging.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace platform {

namespace {

void reportFailure(const QString &description) {
    qCWarning(lcPlatform).noquote() << QStringLiteral("[KeychainStore] Error: ") + description;
}

const QString kNotInFormat = QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");

// One JSON value of any kind (a top-level text or null included); nullopt for anything else.
std::optional<QJsonValue> parseJsonValue(const QByteArray &data) {
    QJsonParseError error;
    // Brackets let a bare scalar parse as the only element of an array. For example, "abc" becomes
    // ["abc"], one string. Text like 1,2 gives two elements and empty text gives none, so both are
    // rejected.
    const QJsonDocument document = QJsonDocument::fromJson('[' + data + ']', &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

// The publisher with its failure printed as a read or write failure.
template <class T> Publisher<T> reportingFailure(const Publisher<T> &publisher) {
    // The error is printed and handed on unchanged, so subscribers still fail with it.
    return publisher.mapError([](const Error &error) {
        reportFailure(error.description());
        return error;
    });
}

// An item's value: Null when there is none, and when it is not one JSON value (printed).
QJsonValue itemValue(const std::optional<QByteArray> &data) {
    if (!data)
        return QJsonValue();
    const std::optional<QJsonValue> json = parseJsonValue(*data);
    if (!json)
        SecureStore::reportUndecodable();
    return json.value_or(QJsonValue());
}

QByteArray jsonText(const QJsonValue &value) {
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // This drops the array brackets around the single element. For example, ["a"] becomes "a", and
    // Null becomes null.
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

std::optional<QJsonValue> SecureStore::read(const QString &account) const {
    // A read error gives nullopt rather than Null, so callers can tell a broken keychain from an
    // absent item.
    const Result<std::optional<QByteArray>> data = Keychain::readData(m_service, account);
    if (!data.ok()) {
        reportFailure(data.error().description());
        return std::nullopt;
    }
    return itemValue(data.value());
}

bool SecureStore::write(const QString &account, const QJsonValue &json) const {
    if (const std::optional<Error> error = Keychain::writeData(m_service, account, jsonText(json))) {
        reportFailure(error->description());
        return false;
    }
    return true;
}

bool SecureStore::remove(const QString &account) const {
    if (const std::optional<Error> error = Keychain::remove(m_service, account)) {
        reportFailure(error->description());
        return false;
    }
    return true;
}

Publisher<QJsonValue> SecureStore::readLater(const QString &account) const {
    // Only successful reads reach the map, because failures were printed and passed on above.
    return reportingFailure(Keychain::read(m_service, account)).map([](const std::optional<QByteArray> &data) {
        return itemValue(data);
    });
}

Publisher<Void> SecureStore::writeLater(const QString &account, const QJsonValue &json) const {
    return reportingFailure(Keychain::write(m_service, account, jsonText(json)));
}

Publisher<Void> SecureStore::removeLater(const QString &account) const {
    return reportingFailure(Keychain::erase(m_service, account));
}

void SecureStore::reportUndecodable() {
    reportFailure(kNotInFormat);
}

} // namespace platform
