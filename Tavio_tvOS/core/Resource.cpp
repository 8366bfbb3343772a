/*
 * Keeps the text prefix in a function-local static, created on first use and empty until set.
 */
#include "Tavio_tvOS/core/Resource.h"

namespace tavio::Resource {

namespace {
QString &prefixStorage() {
    static QString prefix;
    return prefix;
}
} // namespace

QString textPrefix() {
    return prefixStorage();
}

void setTextPrefix(const QString &prefix) {
    prefixStorage() = prefix;
}

} // namespace tavio::Resource
