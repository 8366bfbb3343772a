/*
 * Loads per-language string tables from JSON resources and serves one shared table to the whole
 * process. shared() builds that table lazily under a mutex, using the forced language when one is
 * set and otherwise the device's preferred languages. setLocalization() retires the current table,
 * so the next call to shared() rebuilds it. localized() and sharedText() look keys up in the
 * shared table and fall back to the key itself.
 */
#include "Tavio_tvOS/core/Localization.h"

#include "MirelKit/VxDeviceLanguage.h"
#include "Tavio_tvOS/core/CoreLog.h"
#include "platform/Device.h"
#include "platform/Json.h"

#include <QFile>
#include <QMap>
#include <QMutex>

#include <memory>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace tavio {

namespace {

const QString kTablesRoot = u":/Tavio_tvOS/texts/"_s;

struct SharedTable {
    QMutex mutex;
    QString forced;
    std::shared_ptr<const StringTable> table;
    // Tables replaced by setLocalization() stay alive: a caller may still hold a reference to one.
    std::vector<std::shared_ptr<const StringTable>> retired;
};

SharedTable &sharedState() {
    static SharedTable state;
    return state;
}

} // namespace

QStringList StringTable::localizations() {
    return {u"en"_s, u"cs"_s, u"sk"_s};
}

QStringList StringTable::screenKeys() {
    return {u"clear_watch_history_title"_s,   u"clear_watch_history_message"_s, u"logout_confirmation_title"_s,
            u"logout_confirmation_message"_s, u"trakt_unavailable_message"_s,   u"trailer_unavailable_message"_s};
}

StringTable::StringTable(const QString &localization) : m_localization(localization) {
    QFile file(kTablesRoot + localization + u".json"_s);
    // A missing file leaves the table empty, so every lookup returns its key.
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCore).noquote() << "No string table for the language" << localization;
        return;
    }
    const auto table = platform::decodeJson<QMap<QString, QString>>(file.readAll());
    if (!table.ok()) {
        qCWarning(lcCore).noquote() << "The string table" << localization
                                    << "does not read:" << table.error().description();
        return;
    }
    // The decoded map is copied into the hash that text() searches.
    for (auto it = table.value().cbegin(); it != table.value().cend(); ++it)
        m_table.insert(it.key(), it.value());
}

std::optional<QString> StringTable::text(const QString &key) const {
    const auto it = m_table.constFind(key);
    return it == m_table.cend() ? std::nullopt : std::optional(*it);
}

const StringTable &StringTable::shared() {
    SharedTable &state = sharedState();
    QMutexLocker lock(&state.mutex);
    if (!state.table) {
        QString language = state.forced;
        if (language.isEmpty())
            language = MirelKit::rawValue(MirelKit::deviceLanguageFor(platform::Device::preferredLanguages()));
        // The table is built while the mutex is held, so concurrent first callers get the same
        // table.
        state.table = std::make_shared<const StringTable>(language);
    }
    // The returned reference stays valid after setLocalization(), because the old table is kept in
    // retired.
    return *state.table;
}

void StringTable::setLocalization(const QString &localization) {
    SharedTable &state = sharedState();
    QMutexLocker lock(&state.mutex);
    state.forced = localization;
    if (state.table)
        state.retired.push_back(std::exchange(state.table, nullptr));
}

QString localized(const QString &key) {
    // Missing means no entry: an English word that is its own key ("Movies") is a text like any other.
    const std::optional<QString> text = StringTable::shared().text(key);
    if (!text)
        qCInfo(lcCore).noquote() << u"📘❕: Localization missing: \""_s + key + u"\"=\""_s + key + u"\";"_s;
    return text.value_or(key);
}

QString localized(Resource::Text text) {
    // The lookup key is the resource prefix joined to the enum's raw value.
    return localized(Resource::textPrefix() + MirelKit::rawValue(text));
}

QString sharedText(const QString &key) {
    return StringTable::shared().text(key).value_or(key);
}

QString sharedText(Resource::Text text) {
    // No prefix is added here, unlike in localized(Resource::Text).
    return sharedText(QString(MirelKit::rawValue(text)));
}

} // namespace tavio
