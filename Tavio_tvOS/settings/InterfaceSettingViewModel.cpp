/*
 * Builds the settings screens' option lists by turning each enum case's raw text into a {value,
 * title} map. The title is the raw text with a capital first letter. Subtitle colours are the
 * exception: they take their titles from a fixed name table indexed by the case's number.
 */
#include "Tavio_tvOS/settings/InterfaceSettingViewModel.h"

#include "MirelKit/VxSizableImageURL.h"
#include "Tavio_tvOS/browse/ShowListLayout.h"
#include "Tavio_tvOS/core/Theme.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace tavio {

namespace {

// One entry as QML reads it: the raw text to store and the text to show.
QVariantMap option(const QString &value, const QString &title) {
    return {{u"value"_s, value}, {u"title"_s, title}};
}

template <MirelKit::RawEnum E> QVariantList options(const QList<E> &cases) {
    QVariantList list;
    for (const E value : cases) {
        const QString raw = MirelKit::rawValue(value);
        list.append(option(raw, SettingOptions::optionTitle(raw)));
    }
    return list;
}

} // namespace

QString SettingOptions::optionTitle(const QString &raw) {
    // Empty text stays empty; otherwise only the first character changes, so "small" becomes
    // "Small".
    return raw.isEmpty() ? raw : raw.left(1).toUpper() + raw.mid(1);
}

QVariantList SettingOptions::tabBarVariants() {
    return options(MirelKit::allCases<TabBarVariant>());
}

QVariantList SettingOptions::layouts() {
    return options(MirelKit::allCases<ShowListLayout>());
}

QVariantList SettingOptions::imageSizes() {
    return options(MirelKit::allCases<MirelKit::VxImageSize>());
}

QVariantList SettingOptions::fanartSizes() {
    // Offers only the cases MirelKit::fanartSizes() returns, not every image size.
    return options(MirelKit::fanartSizes());
}

QVariantList SettingOptions::subtitleColors() {
    // Indexed by each colour's integer value, so the table must hold one name per SubtitleColor
    // case, in the order of the case numbers.
    static const char *const names[] = {"white", "yellow", "black", "red"};
    QVariantList list;
    for (const SubtitleColor color : MirelKit::allCases<SubtitleColor>())
        list.append(option(MirelKit::rawValue(color), QString::fromLatin1(names[int(color)])));
    return list;
}

} // namespace tavio
