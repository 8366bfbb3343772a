// A title's stream list, in either form the catalogue sends (a bare array is re-wrapped first), and
// the ranking the stream sheet shows.
#include "tests/fuzz/FuzzTarget.h"

#include "MirelKit/Vx2Provider.h"

TAVIO_FUZZ_TARGET(catalogue_streams) {
    MirelKit::VxVideoStreams streams;
    try {
        streams = MirelKit::decodeVideoStreams(fuzz::bytes(data, size));
    } catch (const platform::Error &) {
        return;
    }
    fuzz::checkRoundTrip(streams);
    const QList<MirelKit::VxVideoStream> sorted = streams.getSortedData();
    if (sorted.size() > streams.data().size())
        fuzz::fail("the ranking added streams");
}
