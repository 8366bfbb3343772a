#pragma once

#include "platform/Error.h"

#include <optional>
#include <utility>
#include <variant>

namespace platform {

// A value or the error that stopped it, for synchronous operations that can fail.
template <class T> class Result {
public:
    Result(T value) : m_storage(std::in_place_index<0>, std::move(value)) {}     // NOLINT: a value is a Result
    Result(Error error) : m_storage(std::in_place_index<1>, std::move(error)) {} // NOLINT
    template <class E>
    requires(!std::same_as<std::decay_t<E>, Result> && !std::same_as<std::decay_t<E>, Error> &&
             !std::same_as<std::decay_t<E>, T> && ErrorValue<E>) Result(E error)
        : m_storage(std::in_place_index<1>, Error(std::move(error))) {} // NOLINT

    bool ok() const { return m_storage.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<0>(m_storage); }
    T &value() & { return std::get<0>(m_storage); }
    // By value, so that `for (x : f().value())` does not read a destroyed temporary.
    T value() && { return std::get<0>(std::move(m_storage)); }
    const Error &error() const { return std::get<1>(m_storage); }

    std::optional<T> toOptional() const { return ok() ? std::optional<T>(value()) : std::nullopt; }

private:
    std::variant<T, Error> m_storage;
};

} // namespace platform
