// The provisioning profile: a property list found inside a signed envelope.
#include "tests/fuzz/FuzzTarget.h"

#include "Tavio_tvOS/core/MobileProvision.h"

TAVIO_FUZZ_TARGET(provisioning) {
    (void)tavio::MobileProvision::fromData(fuzz::bytes(data, size));
}
