#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace FanArtKit {

// The outcome of one JSON operation of the client: the decoded answer, or a short English reason.
template <class T> class FanartResult {
public:
    static FanartResult success(T result) { return FanartResult(std::in_place_index<0>, std::move(result)); }
    static FanartResult error(QString reason) { return FanartResult(std::in_place_index<1>, std::move(reason)); }

    bool isSuccess() const { return m_value.index() == 0; }
    // The answer; null for an error.
    const T *result() const { return std::get_if<0>(&m_value); }
    // The reason; empty for a success.
    QString reason() const { return isSuccess() ? QString() : std::get<1>(m_value); }

private:
    template <std::size_t I, class V>
    FanartResult(std::in_place_index_t<I> index, V &&v) : m_value(index, std::forward<V>(v)) {}
    std::variant<T, QString> m_value;
};

} // namespace FanArtKit
