#pragma once

#include "MirelKit/VxFilterResult.h"
#include "MirelKit/resource_bundle_accessor.h"

#include <QList>
#include <QString>

#include <optional>

namespace MirelKit {

// A record of the kit's own samples (":/MirelKit_MirelKit.bundle/samples/<name>.json"), decoded once;
// none (with a warning) when it does not decode.
std::optional<VxMedia> sampleRecord(const QString &name);

// The item a checking constructor makes of a sample record; none (with a warning naming `location`)
// when the record is refused. A sample never stops the program.
template <class Item> std::optional<Item> sampleItem(const QString &name, const char *location) {
    std::optional<VxMedia> media = sampleRecord(name);
    if (!media)
        return std::nullopt;
    platform::Result<Item> item = Item::make(std::move(*media));
    if (!item.ok()) {
        qCWarning(lcMirelKit).noquote() << location << "the sample is refused:" << item.error().description();
        return std::nullopt;
    }
    return std::move(item).value();
}

// Three sample items, each made anew.
template <class Item> QList<Item> sampleCollection() {
    QList<Item> items;
    for (int i = 0; i < 3; ++i) {
        if (std::optional<Item> item = Item::mock())
            items.append(std::move(*item));
    }
    return items;
}

} // namespace MirelKit
