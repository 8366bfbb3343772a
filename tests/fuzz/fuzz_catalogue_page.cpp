// A catalogue page (the answer of every filter request) and the items the screens make of it.
#include "tests/fuzz/CatalogueItems.h"

#include "MirelKit/VxFilterResult.h"

TAVIO_FUZZ_TARGET(catalogue_page) {
    const auto page = platform::decodeJson<MirelKit::VxFilterResult>(fuzz::bytes(data, size));
    if (!page)
        return;
    // Encoding runs too, but need not decode again: dates are written in the encoder's own form, not
    // as the texts the catalogue sends.
    (void)platform::encodeJson(page.value());
    for (const MirelKit::VxMedia &media : page.value().data())
        fuzz::readItems(media);
}
