/*
 * Turns each SettingsError kind into a fixed English sentence; a kind outside the enum gives an
 * empty text.
 */
#include "Tavio_tvOS/settings/SettingsError.h"

namespace tavio {

QString SettingsError::description() const {
    switch (kind) {
    case Kind::accountNotRemoved:
        return QStringLiteral("The stored login could not be removed from the keychain.");
    }
    return {};
}

} // namespace tavio
