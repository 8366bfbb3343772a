/*
 * A Publisher holds only a subscribe function; each operator returns a new Publisher whose
 * function subscribes upstream with a Subscriber that transforms values and forwards them to the
 * downstream Subscriber. Cancellation flows through shared Subscription tokens. Operators that
 * must stop their upstream without cancelling the downstream (tryMap, flatMap, firstWhere,
 * catchError, retry, combineLatest) run it on a child token. sink ends a chain and returns an
 * AnyCancellable whose destruction cancels. Sources, Future and the subjects feed values in, and
 * Scheduler decides the thread in receiveOn, subscribeOn, debounce and throttle.
 */
#pragma once

// A small cold-publisher toolkit: nothing runs before a subscriber arrives, each subscription starts
// the work anew, a subscription ends with at most one completion (finished or one Error), and
// cancelling it stops every later delivery.

#include "platform/Error.h"
#include "platform/Result.h"
#include "platform/Scheduler.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

// The value of publishers that only signal ("Void").
using Void = std::monostate;

// An empty error means finished; any Error means failure.
struct Completion {
    std::optional<Error> error;

    static Completion finished() { return {}; }
    static Completion failure(Error e) { return {std::move(e)}; }
    bool isFinished() const { return !error.has_value(); }
};

// Cancellation token of one subscription. Cancel runs the registered handlers once, in the order
// they were registered.
class Subscription : public std::enable_shared_from_this<Subscription> {
public:
    using HandlerId = std::uint64_t;

    // The handlers are swapped out under the lock and run after it is released, so a handler may
    // call onCancel, removeOnCancel or cancel on this token without deadlock. A second cancel
    // returns at the flag.
    void cancel() {
        std::map<HandlerId, std::function<void()>> handlers;
        {
            std::lock_guard lock(m_mutex);
            if (m_cancelled)
                return;
            m_cancelled = true;
            handlers.swap(m_handlers);
        }
        for (auto &[id, handler] : handlers)
            handler();
    }
    // Atomic read without the mutex, so any thread can poll it cheaply.
    bool isCancelled() const { return m_cancelled.load(); }
    // Runs `handler` on cancel; at once when already cancelled (and returns 0 then).
    HandlerId onCancel(std::function<void()> handler) {
        {
            std::lock_guard lock(m_mutex);
            // The flag test and the insert share the lock with cancel's swap, so a handler can
            // never be added after the swap and then never run. Ids start at 1, leaving 0 to mean
            // "ran at once".
            if (!m_cancelled) {
                const HandlerId id = ++m_lastId;
                m_handlers.emplace(id, std::move(handler));
                return id;
            }
        }
        // Runs outside the lock, so the handler may itself use this token.
        handler();
        return 0;
    }
    // Forgets a handler that is no longer needed; nothing when it ran or was removed already.
    void removeOnCancel(HandlerId id) {
        std::lock_guard lock(m_mutex);
        // Erasing an id that is missing (0, already run, already removed) does nothing.
        m_handlers.erase(id);
    }
    // A token that is cancelled with this one but can also be cancelled on its own. Once cancelled on
    // its own it is forgotten here, so a long-lived parent does not gather its finished children.
    std::shared_ptr<Subscription> child() {
        // The parent's handler holds the child weakly, so a child no one else keeps is freed and
        // the handler then finds nothing.
        auto c = std::make_shared<Subscription>();
        std::weak_ptr<Subscription> weakChild = c;
        const HandlerId id = onCancel([weakChild] {
            if (auto s = weakChild.lock())
                s->cancel();
        });
        // Id 0 means this token was already cancelled, and onCancel has already cancelled the
        // child, so no back link is needed.
        if (id != 0) {
            // When the child is cancelled on its own, its handler removes the parent's entry. When
            // the parent cancels, its map was already swapped out, so this removal finds nothing.
            // The parent is held weakly so a child does not keep it alive.
            c->onCancel([weakParent = weak_from_this(), id] {
                if (auto parent = weakParent.lock())
                    parent->removeOnCancel(id);
            });
        }
        return c;
    }
    // How many handlers wait for a cancel (diagnostics and tests).
    std::size_t pendingHandlers() const {
        std::lock_guard lock(m_mutex);
        return m_handlers.size();
    }

private:
    mutable std::mutex m_mutex;
    // Written only under m_mutex, but atomic so isCancelled and Subscriber can read it without the
    // lock.
    std::atomic<bool> m_cancelled{false};
    HandlerId m_lastId = 0;
    std::map<HandlerId, std::function<void()>> m_handlers;
};
using SubscriptionPtr = std::shared_ptr<Subscription>;

// The receiving end handed to a publisher's subscribe function. Copies share one state, so the
// completion is delivered at most once and nothing follows it or a cancel.
template <class T> class Subscriber {
public:
    // The state is shared, so the copies captured by operator lambdas all see one done flag and
    // one token.
    Subscriber(std::function<void(T)> onValue, std::function<void(Completion)> onCompletion, SubscriptionPtr sub)
        : m_state(std::make_shared<State>(std::move(onValue), std::move(onCompletion), std::move(sub))) {}

    void value(T v) const {
        // Values after a completion or a cancel are dropped, and a null onValue is allowed.
        if (!isActive())
            return;
        if (m_state->onValue)
            m_state->onValue(std::move(v));
    }
    void complete(Completion c) const {
        // A cancelled subscription never gets a completion. The exchange makes only the first of
        // several completions through, even when two threads complete at once.
        if (m_state->sub->isCancelled() || m_state->done.exchange(true))
            return;
        if (m_state->onCompletion)
            m_state->onCompletion(std::move(c));
    }
    void finish() const { complete(Completion::finished()); }
    void fail(Error e) const { complete(Completion::failure(std::move(e))); }

    // False once completed or cancelled; retry, handleEvents and the sources check this before
    // doing more work.
    bool isActive() const { return !m_state->done.load() && !m_state->sub->isCancelled(); }
    const SubscriptionPtr &subscription() const { return m_state->sub; }

private:
    struct State {
        State(std::function<void(T)> v, std::function<void(Completion)> c, SubscriptionPtr s)
            : onValue(std::move(v)), onCompletion(std::move(c)), sub(std::move(s)) {}
        std::function<void(T)> onValue;
        std::function<void(Completion)> onCompletion;
        SubscriptionPtr sub;
        // Set by the first complete; never reset.
        std::atomic<bool> done{false};
    };
    std::shared_ptr<State> m_state;
};

// Owns a subscription; destroying it cancels.
class AnyCancellable {
public:
    AnyCancellable() = default;
    explicit AnyCancellable(SubscriptionPtr sub) : m_sub(std::move(sub)) {}
    // A moved-from shared_ptr is null, so destroying the moved-from object cancels nothing.
    AnyCancellable(AnyCancellable &&) noexcept = default;
    // Cancels what this object held before taking the other's subscription, so assigning a new
    // chain ends the old one.
    AnyCancellable &operator=(AnyCancellable &&other) noexcept {
        if (this != &other) {
            cancel();
            m_sub = std::move(other.m_sub);
        }
        return *this;
    }
    AnyCancellable(const AnyCancellable &) = delete;
    AnyCancellable &operator=(const AnyCancellable &) = delete;
    ~AnyCancellable() { cancel(); }

    void cancel() {
        // Clearing the pointer first makes a second cancel, or the destructor after one, do
        // nothing.
        if (m_sub)
            std::exchange(m_sub, nullptr)->cancel();
    }
    // Rvalue-only, for the temporary from sink, as in publisher.sink(...).store(set); Set needs an
    // insert taking AnyCancellable.
    template <class Set> void store(Set &set) && { set.insert(std::move(*this)); }

private:
    SubscriptionPtr m_sub;
};

// The set of subscriptions a view model keeps ("cancelables"); clearing or destroying it cancels them.
class CancellableSet {
public:
    void insert(AnyCancellable c) { m_items.push_back(std::move(c)); }
    // Destroying each AnyCancellable cancels its subscription.
    void clear() { m_items.clear(); }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }

private:
    std::vector<AnyCancellable> m_items;
};

template <class T> class Publisher;

namespace detail {
// Type traits used by flatMap and Deferred to get a Publisher's value type, and by compactMap for
// the type inside an optional.
template <class X> struct IsPublisher : std::false_type {};
template <class U> struct IsPublisher<Publisher<U>> : std::true_type {};
template <class X> struct PublisherValue;
template <class U> struct PublisherValue<Publisher<U>> { using type = U; };
template <class X> struct OptionalValue;
template <class U> struct OptionalValue<std::optional<U>> { using type = U; };

// Must be called inside a catch block: it rethrows the exception being handled to sort it. An
// Error is kept as is, a std::exception becomes a GenericError with its what() text, anything else
// a fixed message.
inline Error currentExceptionAsError() {
    try {
        throw;
    } catch (const Error &e) {
        return e;
    } catch (const std::exception &e) {
        return GenericError{QString::fromUtf8(e.what())};
    } catch (...) {
        return GenericError{QStringLiteral("Unknown error")};
    }
}

// Delivers events through a scheduler one after the other, in the order they arrived.
template <class T> class SerialDelivery : public std::enable_shared_from_this<SerialDelivery<T>> {
public:
    // Must be owned by a shared_ptr, since push uses shared_from_this; receiveOn makes it with
    // make_shared.
    SerialDelivery(Scheduler &scheduler, Subscriber<T> downstream)
        : m_scheduler(scheduler), m_downstream(std::move(downstream)) {}

    void push(std::variant<T, Completion> event) {
        bool start = false;
        {
            std::lock_guard lock(m_mutex);
            m_events.push_back(std::move(event));
            // Only the push that finds no drain running schedules one; later pushes just queue, so
            // at most one drain runs at a time and events keep their arrival order.
            if (!m_draining) {
                m_draining = true;
                start = true;
            }
        }
        // Scheduled outside the lock; the captured pointer keeps the delivery alive until the
        // drain has run.
        if (start)
            m_scheduler.schedule([self = this->shared_from_this()] { self->drain(); });
    }

private:
    void drain() {
        for (;;) {
            std::optional<std::variant<T, Completion>> event;
            {
                std::lock_guard lock(m_mutex);
                // m_draining is cleared under the same lock as the empty test, so a push arriving
                // just after schedules a fresh drain instead of queuing an event no drain will
                // take.
                if (m_events.empty()) {
                    m_draining = false;
                    return;
                }
                event.emplace(std::move(m_events.front()));
                m_events.pop_front();
            }
            // Each event is taken under the lock and delivered outside it, so a handler that
            // pushes again only queues. Index 0 is a value, index 1 a completion.
            if (event->index() == 0)
                m_downstream.value(std::get<0>(std::move(*event)));
            else
                m_downstream.complete(std::get<1>(std::move(*event)));
        }
    }

    Scheduler &m_scheduler;
    Subscriber<T> m_downstream;
    std::mutex m_mutex;
    std::deque<std::variant<T, Completion>> m_events;
    bool m_draining = false;
};
} // namespace detail

// Copying a Publisher copies only its subscribe function, which is why every operator captures
// `*this` by value.
template <class T> class Publisher {
public:
    using Output = T;
    using SubscribeFunction = std::function<void(Subscriber<T>)>;

    explicit Publisher(SubscribeFunction fn) : m_subscribe(std::move(fn)) {}

    // A cold source: `fn` runs once per subscription.
    static Publisher create(SubscribeFunction fn) { return Publisher(std::move(fn)); }

    void subscribe(Subscriber<T> subscriber) const {
        // A subscriber whose token is already cancelled is dropped without running the work;
        // subscribeOn relies on this when a cancel comes before the scheduled subscribe.
        if (subscriber.subscription()->isCancelled())
            return;
        m_subscribe(std::move(subscriber));
    }

    AnyCancellable sink(std::function<void(Completion)> onCompletion, std::function<void(T)> onValue) const {
        // A fresh token per sink, so each sink starts the work anew and is cancelled alone. Either
        // handler may be empty.
        auto sub = std::make_shared<Subscription>();
        AnyCancellable cancellable(sub);
        subscribe(Subscriber<T>(std::move(onValue), std::move(onCompletion), sub));
        return cancellable;
    }
    AnyCancellable sink(std::function<void(T)> onValue) const { return sink({}, std::move(onValue)); }

    // Returns a copy; a Publisher is already type-erased behind its function.
    Publisher eraseToAnyPublisher() const { return *this; }

    template <class F> auto map(F f) const {
        using U = std::invoke_result_t<F, T>;
        auto up = *this;
        // Upstream shares the downstream's token, so cancelling the downstream stops it.
        return Publisher<U>([up, f](Subscriber<U> down) {
            up.subscribe(Subscriber<T>([down, f](T v) { down.value(f(std::move(v))); },
                                       [down](Completion c) { down.complete(std::move(c)); }, down.subscription()));
        });
    }

    // `f` may throw a platform::Error (or any error value convertible to it); the failure then ends the stream.
    template <class F> auto tryMap(F f) const {
        using U = std::invoke_result_t<F, T>;
        auto up = *this;
        return Publisher<U>([up, f](Subscriber<U> down) {
            // Upstream runs on a child token so a throw can stop it without cancelling the
            // downstream before the failure reaches it.
            auto child = down.subscription()->child();
            up.subscribe(Subscriber<T>(
                [down, f, child](T v) {
                    // The optional lets U lack a default constructor. The value is passed on
                    // outside the try, so a throw from the downstream's handler is not taken for
                    // one from f.
                    std::optional<U> out;
                    try {
                        out.emplace(f(std::move(v)));
                    } catch (...) {
                        child->cancel();
                        down.fail(detail::currentExceptionAsError());
                        return;
                    }
                    down.value(std::move(*out));
                },
                [down](Completion c) { down.complete(std::move(c)); }, child));
        });
    }

    template <class P> auto filter(P predicate) const {
        auto up = *this;
        return Publisher<T>([up, predicate](Subscriber<T> down) {
            up.subscribe(Subscriber<T>(
                [down, predicate](T v) {
                    // The predicate sees the value before it is moved on.
                    if (predicate(v))
                        down.value(std::move(v));
                },
                [down](Completion c) { down.complete(std::move(c)); }, down.subscription()));
        });
    }

    template <class F> auto compactMap(F f) const {
        using U = typename detail::OptionalValue<std::invoke_result_t<F, T>>::type;
        auto up = *this;
        return Publisher<U>([up, f](Subscriber<U> down) {
            up.subscribe(Subscriber<T>(
                [down, f](T v) {
                    // f returns an optional; nullopt drops the value.
                    if (auto u = f(std::move(v)))
                        down.value(std::move(*u));
                },
                [down](Completion c) { down.complete(std::move(c)); }, down.subscription()));
        });
    }

    template <class F> auto flatMap(F f) const {
        using P = std::invoke_result_t<F, T>;
        static_assert(detail::IsPublisher<P>::value, "flatMap needs a function returning a Publisher");
        using U = typename detail::PublisherValue<P>::type;
        auto up = *this;
        return Publisher<U>([up, f](Subscriber<U> down) {
            // active counts inner publishers still running; the downstream finishes only when
            // upstream has finished and active is 0.
            struct State {
                std::mutex mutex;
                int active = 0;
                bool upstreamDone = false;
            };
            auto state = std::make_shared<State>();
            // Its own token: cancelling it on a failure stops upstream and the other inner publishers
            // without cancelling the downstream, which may still have the failure queued (receiveOn).
            auto sub = down.subscription()->child();
            // Reads both fields under the lock and finishes outside it; if two calls both see
            // done, the Subscriber's done flag lets only one finish through.
            auto finishIfDone = [state, down] {
                bool done;
                {
                    std::lock_guard lock(state->mutex);
                    done = state->upstreamDone && state->active == 0;
                }
                if (done)
                    down.finish();
            };
            up.subscribe(Subscriber<T>(
                [down, f, state, sub, finishIfDone](T v) {
                    P inner = f(std::move(v));
                    {
                        std::lock_guard lock(state->mutex);
                        // Counted before the inner is subscribed, so an inner that completes
                        // during subscribe finds its count already there.
                        ++state->active;
                    }
                    // Each inner runs on a child of sub, so a failure's sub->cancel stops every
                    // inner too.
                    auto innerSub = sub->child();
                    inner.subscribe(Subscriber<U>([down](U u) { down.value(std::move(u)); },
                                                  [down, state, sub, innerSub, finishIfDone](Completion c) {
                                                      // The failure goes downstream first, then
                                                      // sub->cancel stops upstream and the other inners;
                                                      // the downstream's own token is left alone.
                                                      if (c.error) {
                                                          down.complete(std::move(c));
                                                          sub->cancel();
                                                          return;
                                                      }
                                                      {
                                                          std::lock_guard lock(state->mutex);
                                                          --state->active;
                                                      }
                                                      finishIfDone();
                                                      // Releases what the finished inner chain still holds.
                                                      innerSub->cancel();
                                                  },
                                                  innerSub));
                },
                [down, state, sub, finishIfDone](Completion c) {
                    // An upstream failure ends the stream at once, whatever inners still run.
                    if (c.error) {
                        down.complete(std::move(c));
                        sub->cancel();
                        return;
                    }
                    {
                        std::lock_guard lock(state->mutex);
                        // Example: if upstream finishes while one inner runs, nothing finishes
                        // here; that inner's completion later brings active to 0 and finishes the
                        // downstream.
                        state->upstreamDone = true;
                    }
                    finishIfDone();
                },
                sub->child()));
        });
    }

    // Only the error is rewritten; f's result is turned into an Error. Values and a finish pass
    // through.
    template <class F> Publisher mapError(F f) const {
        auto up = *this;
        return Publisher([up, f](Subscriber<T> down) {
            up.subscribe(Subscriber<T>([down](T v) { down.value(std::move(v)); },
                                       [down, f](Completion c) {
                                           if (c.error)
                                               down.fail(Error(f(*c.error)));
                                           else
                                               down.finish();
                                       },
                                       down.subscription()));
        });
    }

    // On failure the replacement becomes the last value and the stream finishes, so the downstream
    // never sees a failure. Each subscription gets its own copy of the replacement.
    Publisher replaceError(T replacement) const {
        auto up = *this;
        return Publisher([up, replacement](Subscriber<T> down) {
            up.subscribe(Subscriber<T>([down](T v) { down.value(std::move(v)); },
                                       [down, replacement](Completion c) {
                                           if (c.error)
                                               down.value(replacement);
                                           down.finish();
                                       },
                                       down.subscription()));
        });
    }

    // On failure, continues with the publisher `f` builds from the error.
    template <class F> Publisher catchError(F f) const {
        auto up = *this;
        return Publisher([up, f](Subscriber<T> down) {
            // The upstream and the publisher built after a failure each run on a child of the
            // downstream's token, so cancelling the downstream stops whichever one is running.
            auto sub = down.subscription();
            up.subscribe(Subscriber<T>([down](T v) { down.value(std::move(v)); },
                                       [down, f, sub](Completion c) {
                                           if (!c.error)
                                               return down.finish();
                                           // The new publisher's completion, a failure included,
                                           // goes downstream as is; a second failure is not caught
                                           // again.
                                           Publisher<T> next = f(*c.error);
                                           next.subscribe(Subscriber<T>(
                                               [down](T v) { down.value(std::move(v)); },
                                               [down](Completion c2) { down.complete(std::move(c2)); }, sub->child()));
                                       },
                                       sub->child()));
        });
    }

    // On failure subscribes upstream again, so the work runs again, at most `times` more times.
    Publisher retry(int times) const {
        auto up = *this;
        return Publisher([up, times](Subscriber<T> down) {
            // The attempt function refers to itself only weakly; a strong self-reference would
            // keep it alive forever.
            auto attempt = std::make_shared<std::function<void(int)>>();
            std::weak_ptr<std::function<void(int)>> weakAttempt = attempt;
            *attempt = [up, down, weakAttempt](int left) {
                // Null once nothing holds the attempt any more, i.e. no attempt is in flight.
                auto self = weakAttempt.lock();
                if (!self)
                    return;
                up.subscribe(Subscriber<T>([down](T v) { down.value(std::move(v)); },
                                           [down, left, self](Completion c) {
                                               // Retries only on failure with tries left and the
                                               // downstream still active. Example: retry(2) runs
                                               // the work up to three times; the third failure
                                               // (left 0) is delivered.
                                               if (c.error && left > 0 && down.isActive())
                                                   (*self)(left - 1);
                                               else
                                                   down.complete(std::move(c));
                                           },
                                           down.subscription()->child()));
            };
            // The attempt in flight keeps the chain alive (its completion handler holds it); nothing
            // else does, so a finished chain is freed without waiting for a cancel.
            (*attempt)(times);
        });
    }

    // The first value, then finished; upstream is cancelled.
    Publisher first() const {
        return firstWhere([](const T &) { return true; });
    }
    template <class P> Publisher firstWhere(P predicate) const {
        auto up = *this;
        return Publisher([up, predicate](Subscriber<T> down) {
            // Upstream runs on a child so it can be stopped on the first match without cancelling
            // the downstream.
            auto child = down.subscription()->child();
            up.subscribe(Subscriber<T>(
                [down, child, predicate](T v) {
                    if (!predicate(v))
                        return;
                    // The child is cancelled before the value goes out, so any value upstream
                    // sends meanwhile is dropped; then the downstream gets the value and a finish.
                    // Upstream finishing with no match passes on as is.
                    child->cancel();
                    down.value(std::move(v));
                    down.finish();
                },
                [down](Completion c) { down.complete(std::move(c)); }, child));
        });
    }

    Publisher dropFirst(int count = 1) const {
        auto up = *this;
        return Publisher([up, count](Subscriber<T> down) {
            // A counter per subscription. fetch_add returns the count before this value: with
            // count 2 the first two values (0 and 1) are dropped and the third passes. A count of
            // 0 or less drops nothing.
            auto seen = std::make_shared<std::atomic<int>>(0);
            up.subscribe(Subscriber<T>(
                [down, seen, count](T v) {
                    if (seen->fetch_add(1) >= count)
                        down.value(std::move(v));
                },
                [down](Completion c) { down.complete(std::move(c)); }, down.subscription()));
        });
    }

    Publisher removeDuplicates() const {
        // Needs T to support ==.
        return removeDuplicates([](const T &a, const T &b) { return a == b; });
    }
    template <class Eq> Publisher removeDuplicates(Eq equal) const {
        auto up = *this;
        return Publisher([up, equal](Subscriber<T> down) {
            struct State {
                std::mutex mutex;
                std::optional<T> last;
            };
            auto state = std::make_shared<State>();
            up.subscribe(Subscriber<T>(
                [down, state, equal](T v) {
                    {
                        std::lock_guard lock(state->mutex);
                        // Compares with the last value passed on, which duplicates never replace.
                        // Example: 1, 1, 2, 1 gives 1, 2, 1. T must be copyable, since the value
                        // is also kept here.
                        if (state->last && equal(*state->last, v))
                            return;
                        state->last = v;
                    }
                    down.value(std::move(v));
                },
                [down](Completion c) { down.complete(std::move(c)); }, down.subscription()));
        });
    }

    // Values and the completion are delivered on `scheduler`, in order.
    Publisher receiveOn(Scheduler &scheduler) const {
        auto up = *this;
        Scheduler *s = &scheduler;
        return Publisher([up, s](Subscriber<T> down) {
            // One SerialDelivery per subscription. Upstream handlers only queue; every value and
            // the completion are delivered in scheduled drains. The downstream Subscriber checks
            // its token at delivery, so events queued before a cancel are dropped.
            auto delivery = std::make_shared<detail::SerialDelivery<T>>(*s, down);
            up.subscribe(Subscriber<T>([delivery](T v) { delivery->push(std::move(v)); },
                                       [delivery](Completion c) { delivery->push(std::move(c)); },
                                       down.subscription()));
        });
    }

    // The subscription, and so the start of the work, happens on `scheduler`.
    Publisher subscribeOn(Scheduler &scheduler) const {
        auto up = *this;
        Scheduler *s = &scheduler;
        // The subscription happens later on the scheduler; if it was cancelled meanwhile,
        // Publisher::subscribe drops it.
        return Publisher([up, s](Subscriber<T> down) { s->schedule([up, down] { up.subscribe(down); }); });
    }

    // Publishes a value only after `interval` passed without a newer one; delivery on `scheduler`.
    Publisher debounce(Milliseconds interval, Scheduler &scheduler) const {
        auto up = *this;
        Scheduler *s = &scheduler;
        return Publisher([up, s, interval](Subscriber<T> down) {
            struct State {
                std::mutex mutex;
                std::optional<T> pending;
                std::uint64_t generation = 0;
            };
            auto state = std::make_shared<State>();
            up.subscribe(Subscriber<T>(
                [down, state, s, interval](T v) {
                    std::uint64_t gen;
                    {
                        std::lock_guard lock(state->mutex);
                        state->pending = std::move(v);
                        // Each value gets a new generation, and only the timer whose tag still
                        // matches delivers. Example, 300 ms: values at 0 and 100 ms get
                        // generations 1 and 2; the timer at 300 ms sees 1 ≠ 2 and does nothing,
                        // the one at 400 ms delivers the second value.
                        gen = ++state->generation;
                    }
                    s->scheduleAfter(interval, [down, state, gen] {
                        std::optional<T> out;
                        {
                            std::lock_guard lock(state->mutex);
                            if (gen != state->generation || !state->pending)
                                return;
                            out = std::exchange(state->pending, std::nullopt);
                        }
                        down.value(std::move(*out));
                    });
                },
                [down, state, s](Completion c) {
                    // The completion is scheduled too: it bumps the generation so pending timers
                    // do nothing, passes on a pending value before a finish, and drops it before a
                    // failure.
                    s->schedule([down, state, c = std::move(c)]() mutable {
                        std::optional<T> out;
                        {
                            std::lock_guard lock(state->mutex);
                            ++state->generation;
                            out = std::exchange(state->pending, std::nullopt);
                        }
                        if (out && !c.error)
                            down.value(std::move(*out));
                        down.complete(std::move(c));
                    });
                },
                down.subscription()));
        });
    }

    // The first value at once, then at most one value per `interval`: the latest (or the first) that
    // arrived during it. Delivery on `scheduler`.
    Publisher throttle(Milliseconds interval, Scheduler &scheduler, bool latest) const {
        auto up = *this;
        Scheduler *s = &scheduler;
        return Publisher([up, s, interval, latest](Subscriber<T> down) {
            struct State {
                std::mutex mutex;
                std::optional<T> pending;
                bool windowOpen = false;
            };
            // The window timers hold the state weakly, so nothing but the upstream keeps it alive.
            struct Window {
                static void closeLater(std::weak_ptr<State> weak, Subscriber<T> down, Scheduler *s,
                                       Milliseconds interval) {
                    s->scheduleAfter(interval, [weak, down, s, interval] { close(weak, down, s, interval); });
                }
                static void close(const std::weak_ptr<State> &weak, const Subscriber<T> &down, Scheduler *s,
                                  Milliseconds interval) {
                    auto st = weak.lock();
                    if (!st)
                        return;
                    std::optional<T> out;
                    {
                        std::lock_guard lock(st->mutex);
                        out = std::exchange(st->pending, std::nullopt);
                        // A window reopens only when a value was pending; with none, the next
                        // value goes out at once.
                        st->windowOpen = out.has_value();
                    }
                    if (out) {
                        down.value(std::move(*out));
                        closeLater(weak, down, s, interval);
                    }
                }
            };
            auto state = std::make_shared<State>();
            up.subscribe(Subscriber<T>(
                [down, state, s, interval, latest](T v) {
                    bool emitNow = false;
                    {
                        std::lock_guard lock(state->mutex);
                        // A value in a closed window goes out at once (scheduled) and opens a
                        // window. Inside an open window, latest keeps the newest value and
                        // otherwise the first. Example, 1 s and latest: values at 0, 0.2 and 0.5 s
                        // give 0 at once and 0.5 at 1 s, with a new window until 2 s.
                        if (!state->windowOpen) {
                            state->windowOpen = true;
                            emitNow = true;
                        } else if (latest || !state->pending) {
                            state->pending = std::move(v);
                        }
                    }
                    if (emitNow) {
                        s->schedule([down, v = std::move(v)]() mutable { down.value(std::move(v)); });
                        Window::closeLater(state, down, s, interval);
                    }
                },
                [down, state, s](Completion c) {
                    // As in debounce: a pending value is passed on before a finish, dropped before
                    // a failure.
                    s->schedule([down, state, c = std::move(c)]() mutable {
                        std::optional<T> out;
                        {
                            std::lock_guard lock(state->mutex);
                            out = std::exchange(state->pending, std::nullopt);
                        }
                        if (out && !c.error)
                            down.value(std::move(*out));
                        down.complete(std::move(c));
                    });
                },
                down.subscription()));
        });
    }

    // Side effects at points of the subscription's life, e.g. a loading flag.
    Publisher handleEvents(std::function<void()> onSubscribe, std::function<void(const T &)> onValue = {},
                           std::function<void(const Completion &)> onCompletion = {},
                           std::function<void()> onCancel = {}) const {
        auto up = *this;
        return Publisher([up, onSubscribe, onValue, onCompletion, onCancel](Subscriber<T> down) {
            // Runs at each subscription, before upstream is subscribed.
            if (onSubscribe)
                onSubscribe();
            // A token is also cancelled to release a finished chain; that is no cancel of the work.
            auto completed = std::make_shared<std::atomic<bool>>(false);
            // Registered on the downstream's token; runs only when the cancel comes before a
            // completion.
            if (onCancel)
                down.subscription()->onCancel([completed, onCancel] {
                    if (!completed->load())
                        onCancel();
                });
            up.subscribe(Subscriber<T>(
                [down, onValue](T v) {
                    if (onValue)
                        onValue(v);
                    down.value(std::move(v));
                },
                [down, onCompletion, completed](Completion c) {
                    // A completion after a cancel or a done downstream runs no onCompletion.
                    if (!down.isActive())
                        return;
                    // Set before onCompletion, so a later cancel that only releases the chain does
                    // not call onCancel.
                    completed->store(true);
                    if (onCompletion)
                        onCompletion(c);
                    down.complete(std::move(c));
                },
                down.subscription()));
        });
    }

private:
    SubscribeFunction m_subscribe;
};

// ---- Sources ---------------------------------------------------------------------------------

template <class T> Publisher<std::decay_t<T>> Just(T value) {
    using V = std::decay_t<T>;
    // The value is stored once and copied to each subscriber, so every subscription gets it.
    return Publisher<V>([value = V(std::move(value))](Subscriber<V> s) {
        s.value(value);
        s.finish();
    });
}

template <class T> Publisher<T> Fail(Error error) {
    // Each subscription gets a copy of the same error.
    return Publisher<T>([error](Subscriber<T> s) { s.fail(error); });
}

template <class T> Publisher<T> Empty() {
    // Finishes with no value.
    return Publisher<T>([](Subscriber<T> s) { s.finish(); });
}

// Builds the publisher anew for every subscription.
template <class F> auto Deferred(F factory) {
    using P = std::invoke_result_t<F>;
    using U = typename detail::PublisherValue<P>::type;
    // The factory runs per subscription, so any work it does before returning is also delayed
    // until then.
    return Publisher<U>([factory](Subscriber<U> s) { factory().subscribe(s); });
}

// Fulfils a Future once; later calls are ignored.
template <class T> class Promise {
public:
    // result is set once; waiting holds subscribers that came before it.
    struct State {
        std::mutex mutex;
        std::optional<Result<T>> result;
        std::vector<Subscriber<T>> waiting;
    };
    explicit Promise(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    void operator()(T value) const { resolve(Result<T>(std::move(value))); }
    void fail(Error error) const { resolve(Result<T>(std::move(error))); }
    void resolve(Result<T> result) const {
        std::vector<Subscriber<T>> waiting;
        {
            std::lock_guard lock(m_state->mutex);
            // The first result wins; later resolves return here.
            if (m_state->result)
                return;
            m_state->result.emplace(std::move(result));
            // Waiters are swapped out under the lock and served outside it; the stored result
            // never changes once set, so reading it unlocked is consistent.
            waiting.swap(m_state->waiting);
        }
        for (auto &s : waiting)
            deliver(*m_state->result, s);
    }
    // A value is followed by a finish; a failure is delivered alone.
    static void deliver(const Result<T> &result, const Subscriber<T> &s) {
        if (result.ok()) {
            s.value(result.value());
            s.finish();
        } else {
            s.fail(result.error());
        }
    }

private:
    std::shared_ptr<State> m_state;
};

// Starts `work` at once (not per subscription); every subscriber gets the one result.
template <class T> Publisher<T> Future(std::function<void(Promise<T>)> work) {
    // Unlike the rest of this toolkit, the work starts here, in the call, before any subscriber;
    // it may resolve the promise during work or later from any thread.
    auto state = std::make_shared<typename Promise<T>::State>();
    work(Promise<T>(state));
    // A subscriber either gets a copy of the stored result right away, delivered outside the lock,
    // or waits in the list. A cancelled waiter stays listed until resolve, where its Subscriber
    // drops the delivery.
    return Publisher<T>([state](Subscriber<T> s) {
        std::optional<Result<T>> ready;
        {
            std::lock_guard lock(state->mutex);
            if (state->result)
                ready = state->result;
            else
                state->waiting.push_back(s);
        }
        if (ready)
            Promise<T>::deliver(*ready, s);
    });
}

// ---- Subjects --------------------------------------------------------------------------------

namespace detail {
// Shared by both subject kinds; subscribers are kept under ids so a cancel can remove just its own
// entry.
template <class T> class SubjectCore {
public:
    void send(const T &value) {
        // Delivers to a copy of the list taken under the lock, so a handler may subscribe, cancel
        // or send. After a completion the list is empty and nothing is sent.
        for (auto &s : snapshot())
            s.value(value);
    }
    void sendCompletion(const Completion &c) {
        std::vector<Subscriber<T>> subs;
        {
            std::lock_guard lock(m_mutex);
            // Only the first completion is stored; the list is cleared so later sends reach no
            // one.
            if (m_completion)
                return;
            m_completion = c;
            for (auto &e : m_subscribers)
                subs.push_back(e.second);
            m_subscribers.clear();
        }
        for (auto &s : subs)
            s.complete(c);
    }
    // Adds `s` unless the subject already completed; `initial` is delivered first when given.
    void attach(const std::shared_ptr<SubjectCore> &self, Subscriber<T> s, const std::optional<T> &initial) {
        std::optional<Completion> done;
        std::uint64_t id = 0;
        {
            std::lock_guard lock(m_mutex);
            done = m_completion;
            if (!done) {
                id = ++m_nextId;
                m_subscribers.emplace_back(id, s);
            }
        }
        // A subscriber arriving after the completion gets the stored completion at once and is not
        // added.
        if (done) {
            s.complete(*done);
            return;
        }
        // Held weakly, so a token kept elsewhere does not keep the subject alive.
        std::weak_ptr<SubjectCore> weak = self;
        // On an already cancelled token this runs at once and removes the entry just added.
        s.subscription()->onCancel([weak, id] {
            if (auto core = weak.lock())
                core->detach(id);
        });
        // Delivered after the subscriber is listed, so with the caller's delivery lock held no
        // send can come between.
        if (initial)
            s.value(*initial);
    }
    bool hasSubscribers() const {
        std::lock_guard lock(m_mutex);
        return !m_subscribers.empty();
    }

private:
    std::vector<Subscriber<T>> snapshot() const {
        std::lock_guard lock(m_mutex);
        std::vector<Subscriber<T>> subs;
        subs.reserve(m_subscribers.size());
        for (auto &e : m_subscribers)
            subs.push_back(e.second);
        return subs;
    }
    void detach(std::uint64_t id) {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_subscribers, [id](const auto &e) { return e.first == id; });
    }

    mutable std::mutex m_mutex;
    std::vector<std::pair<std::uint64_t, Subscriber<T>>> m_subscribers;
    std::optional<Completion> m_completion;
    // Ids start at 1.
    std::uint64_t m_nextId = 0;
};
} // namespace detail

template <class T> class PassthroughSubject {
public:
    // Copies share one core. There is no stored value: a subscriber only gets what is sent after
    // it attaches.
    void send(const T &value) const { m_core->send(value); }
    void sendCompletion(const Completion &c) const { m_core->sendCompletion(c); }
    Publisher<T> publisher() const {
        auto core = m_core;
        // The core is passed to itself so its cancel handler can hold it weakly.
        return Publisher<T>([core](Subscriber<T> s) { core->attach(core, std::move(s), std::nullopt); });
    }
    bool hasSubscribers() const { return m_core->hasSubscribers(); }

private:
    std::shared_ptr<detail::SubjectCore<T>> m_core = std::make_shared<detail::SubjectCore<T>>();
};

// Keeps a current value; each new subscriber gets it first.
template <class T> class CurrentValueSubject {
public:
    explicit CurrentValueSubject(T initial) : m_state(std::make_shared<State>(std::move(initial))) {}

    // Returns a copy under the value lock.
    T value() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->value;
    }
    void send(const T &value) const {
        // The delivery lock is held across storing and sending, so two sends reach every
        // subscriber in the same order as the stored value.
        std::lock_guard delivery(m_state->deliveryMutex);
        {
            std::lock_guard lock(m_state->mutex);
            m_state->value = value;
        }
        m_state->core->send(value);
    }
    // Taken under the delivery lock so it cannot fall between a send's store and its delivery.
    void sendCompletion(const Completion &c) const {
        std::lock_guard delivery(m_state->deliveryMutex);
        m_state->core->sendCompletion(c);
    }
    Publisher<T> publisher() const {
        auto state = m_state;
        return Publisher<T>([state](Subscriber<T> s) {
            // A new subscriber gets the current value as its first under the delivery lock, so no
            // send can slip between reading the value and listing the subscriber.
            std::lock_guard delivery(state->deliveryMutex);
            state->core->attach(state->core, std::move(s), std::optional<T>(state->valueCopy()));
        });
    }

private:
    struct State {
        explicit State(T v) : value(std::move(v)) {}
        T valueCopy() {
            std::lock_guard lock(mutex);
            return value;
        }
        // Held while a value is stored and delivered, and while a new subscriber gets the current one,
        // so a subscriber racing a send neither misses it nor gets the older value after the newer.
        // Recursive: a subscriber may send from its own handler.
        std::recursive_mutex deliveryMutex;
        // Guards only the value, so value() from another thread does not wait for a delivery in
        // progress.
        std::mutex mutex;
        T value;
        std::shared_ptr<detail::SubjectCore<T>> core = std::make_shared<detail::SubjectCore<T>>();
    };
    std::shared_ptr<State> m_state;
};

// ---- Combining -------------------------------------------------------------------------------

// The latest value of each, once both have published; fails when either fails, finishes when both finish.
// The sources may deliver on different threads: each value is recorded and the pair it makes is passed
// on under one lock, so the downstream is never entered twice at once and sees pairs in the order they
// arose. The lock is recursive: a downstream may make a source send again from inside its handler.
template <class A, class B> Publisher<std::tuple<A, B>> combineLatest(Publisher<A> a, Publisher<B> b) {
    using Out = std::tuple<A, B>;
    return Publisher<Out>([a, b](Subscriber<Out> down) {
        struct State {
            std::recursive_mutex delivery;
            std::optional<A> lastA;
            std::optional<B> lastB;
            // Counts the sources that finished; the downstream finishes at 2.
            int finished = 0;
        };
        auto state = std::make_shared<State>();
        auto sub = down.subscription()->child(); // cancelled on a failure; the downstream keeps its own
        // Runs under the delivery lock its caller holds; nothing goes out until both sides have a
        // value. Example: A sends 1, B sends x gives (1, x); A then sends 2 gives (2, x).
        auto publish = [down, state] {
            if (state->lastA && state->lastB)
                down.value(Out(*state->lastA, *state->lastB));
        };
        // Shared by both sources. A failure goes downstream, then sub is cancelled so the other
        // source stops too.
        auto onCompletion = [down, state, sub](Completion c) {
            std::lock_guard lock(state->delivery);
            if (c.error) {
                down.complete(std::move(c));
                sub->cancel();
                return;
            }
            if (++state->finished == 2)
                down.finish();
        };
        // Each source runs on its own child of sub.
        a.subscribe(Subscriber<A>(
            [state, publish](A v) {
                std::lock_guard lock(state->delivery);
                state->lastA = std::move(v);
                publish();
            },
            onCompletion, sub->child()));
        b.subscribe(Subscriber<B>(
            [state, publish](B v) {
                std::lock_guard lock(state->delivery);
                state->lastB = std::move(v);
                publish();
            },
            onCompletion, sub->child()));
    });
}

template <class A, class B, class C>
Publisher<std::tuple<A, B, C>> combineLatest(Publisher<A> a, Publisher<B> b, Publisher<C> c) {
    // Nests two pairs and flattens them with map; failure and finish follow the pairwise rules, so
    // the result fails when any source fails and finishes when all three finish.
    return combineLatest(combineLatest(std::move(a), std::move(b)), std::move(c))
        .map([](std::tuple<std::tuple<A, B>, C> v) {
            auto &[ab, cv] = v;
            return std::tuple<A, B, C>(std::get<0>(ab), std::get<1>(ab), cv);
        });
}

} // namespace platform
