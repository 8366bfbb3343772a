// The answer of the A-Z count request.
#include "tests/fuzz/FuzzTarget.h"

#include "MirelKit/VxAZResults.h"

TAVIO_FUZZ_TARGET(catalogue_az) {
    const auto results = platform::decodeJson<MirelKit::VxAZResults>(fuzz::bytes(data, size));
    if (results)
        fuzz::checkRoundTrip(results.value());
}
