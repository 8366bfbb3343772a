#pragma once

#include "platform/Publisher.h"
#include "platform/Scheduler.h"

#include <utility>

namespace tavio {

// A value that is both a plain property and a publisher. Every write emits, an equal value too;
// subscribers of projectedValue() get the current value first, and every value on a later turn of
// the main event loop, even when the write happens there.
template <class T> class Input {
public:
    explicit Input(T wrappedValue, platform::Scheduler &delivery = platform::mainScheduler())
        : m_subject(std::move(wrappedValue)), m_projectedValue(m_subject.publisher().receiveOn(delivery)) {}

    T wrappedValue() const { return m_subject.value(); }
    void setWrappedValue(const T &value) { m_subject.send(value); }

    const platform::Publisher<T> &projectedValue() const { return m_projectedValue; }
    const platform::CurrentValueSubject<T> &subject() const { return m_subject; }

private:
    platform::CurrentValueSubject<T> m_subject;
    platform::Publisher<T> m_projectedValue;
};

} // namespace tavio
