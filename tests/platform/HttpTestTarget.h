/*
 * Provides a request target for HTTP provider tests in which every override returns a public
 * field, so a test sets a member and the provider reads it back. The defaults describe the plain
 * case: a GET with a plain task, no headers, no validation, the protocol cache policy, no
 * credentials, and HttpTarget's default response size and deadline.
 */
#pragma once

// A request target whose every member a test sets.

#include "platform/CachePolicyPlugin.h"
#include "platform/HttpTarget.h"

struct TestTarget : platform::HttpTarget, platform::CacheableTarget {
    QUrl base;
    QString endpoint;
    platform::HttpMethod verb = platform::HttpMethod::Get;
    platform::Task work = platform::Task::plain();
    platform::HttpHeaders fields;
    platform::Validation accepted = platform::Validation::None;
    platform::CachePolicy policy = platform::CachePolicy::UseProtocolCachePolicy;
    bool credentials = false;
    QString setting;
    qint64 maxBytes = platform::HttpTarget::kDefaultMaxResponseBytes;
    std::chrono::milliseconds limit = platform::HttpTarget::kDefaultDeadline;

    // The base URL and path default to empty, and every other member keeps its default.
    TestTarget(QUrl b = {}, QString p = {}) : base(std::move(b)), endpoint(std::move(p)) {}
    // Sets the method and task together and returns the same object, so it can be chained onto a
    // constructor call; the task is moved in.
    TestTarget &with(platform::HttpMethod m, platform::Task t) {
        verb = m;
        work = std::move(t);
        return *this;
    }

    QUrl baseURL() const override { return base; }
    QString path() const override { return endpoint; }
    platform::HttpMethod method() const override { return verb; }
    platform::Task task() const override { return work; }
    platform::HttpHeaders headers() const override { return fields; }
    platform::Validation validation() const override { return accepted; }
    platform::CachePolicy cachePolicy() const override { return policy; }
    bool carriesCredentials() const override { return credentials; }
    QString baseURLSetting() const override { return setting; }
    qint64 maxResponseBytes() const override { return maxBytes; }
    std::chrono::milliseconds deadline() const override { return limit; }
};
