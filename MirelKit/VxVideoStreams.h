#pragma once

#include "MirelKit/VxVideoStream.h"

namespace MirelKit {

// A title's streams as the catalogue lists them ({"data": [...]}).
class VxVideoStreams {
public:
    VxVideoStreams() = default;
    explicit VxVideoStreams(QList<VxVideoStream> data) : m_data(std::move(data)) {}

    const QList<VxVideoStream> &data() const { return m_data; }
    void setData(QList<VxVideoStream> data) { m_data = std::move(data); }

    // The streams the box plays, best first: better resolution class, then HEVC, then the larger file;
    // streams the ranking does not separate keep the catalogue's order.
    QList<VxVideoStream> getSortedData() const;

    static VxVideoStreams fromJson(const platform::JsonValue &value);
    void toJson(platform::JsonWriter &w) const;

private:
    QList<VxVideoStream> m_data;
};

} // namespace MirelKit
