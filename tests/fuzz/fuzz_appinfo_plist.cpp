// The application's information property list (XML form).
#include "tests/fuzz/FuzzTarget.h"

#include "platform/AppInfo.h"

TAVIO_FUZZ_TARGET(appinfo_plist) {
    QString message;
    (void)platform::AppInfo::parsePropertyList(fuzz::bytes(data, size), &message);
}
