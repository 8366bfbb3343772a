#pragma once

#include <QString>

#include <concepts>
#include <memory>
#include <typeinfo>
#include <utility>

namespace platform {

// An error type is any copyable value that can describe itself for the viewer, either with a
// member `QString description() const` or with a free `QString errorDescription(const E &)`
// found by argument-dependent lookup. Error types are usually a struct holding a `Kind`
// enumeration and its payload, so callers can ask which case they hold.
template <class E>
concept HasDescriptionMember = requires(const E &e) {
    { e.description() } -> std::convertible_to<QString>;
};
template <class E>
concept HasDescriptionFunction = requires(const E &e) {
    { errorDescription(e) } -> std::convertible_to<QString>;
};
template <class E>
concept ErrorValue = (HasDescriptionMember<E> || HasDescriptionFunction<E>)&&std::copy_constructible<E>;

// The one type-erased failure that every publisher carries. It keeps the concrete error value,
// so `as<E>()` gives the enumeration case with its payload back.
class Error {
public:
    template <class E>
    requires(!std::same_as<std::decay_t<E>, Error> && ErrorValue<E>)
        Error(E value) // NOLINT(google-explicit-constructor): an error value is an Error
        : m_model(std::make_shared<Model<E>>(std::move(value))) {}

    // The user-facing text ("localized description").
    QString description() const { return m_model ? m_model->description() : QString(); }

    template <class E> bool is() const { return as<E>() != nullptr; }

    template <class E> const E *as() const {
        if (!m_model || m_model->type() != typeid(E))
            return nullptr;
        return &static_cast<const Model<E> *>(m_model.get())->value;
    }

    const std::type_info &type() const { return m_model ? m_model->type() : typeid(void); }

private:
    struct Concept {
        virtual ~Concept() = default;
        virtual QString description() const = 0;
        virtual const std::type_info &type() const = 0;
    };
    template <class E> struct Model final : Concept {
        explicit Model(E v) : value(std::move(v)) {}
        QString description() const override {
            if constexpr (HasDescriptionMember<E>)
                return value.description();
            else
                return errorDescription(value);
        }
        const std::type_info &type() const override { return typeid(E); }
        E value;
    };
    std::shared_ptr<const Concept> m_model;
};

// A plain error with a fixed text, for failures that have no enumeration of their own.
struct GenericError {
    QString text;
    QString description() const { return text; }
    bool operator==(const GenericError &) const = default;
};

} // namespace platform
