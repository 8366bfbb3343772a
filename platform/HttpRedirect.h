#pragma once

#include "platform/HttpRequest.h"

#include <optional>

namespace platform {

// The rule for the redirects every request of the app follows: the services' requests, the pictures
// and the player's stream link, each hop asked by the one follower (HttpExchange):
// - only to an absolute http or https URL with a host;
// - never from https down to http;
// - a request that carries credentials (a token, key or password in its URL, headers or body) stays
//   on its origin, the same scheme, host and port, so that nothing it carries reaches another host.
// nullopt when the redirect from `from` to `to` may be followed; else why not, as a sentence for an
// error (it never names the query of either URL).
std::optional<QString> redirectRefusal(const QUrl &from, const QUrl &to, bool carriesCredentials);

// The most redirects one request follows before it fails.
inline constexpr int kMaximumRedirects = 20;

// Whether an answer with this status sends the request on to its Location: 301, 302, 303, 307, 308.
bool isFollowedRedirect(int status);

// Where an answer's Location header sends a request to `from`, resolved against it. Read by QUrl's
// rules, tolerantly: hosts that put file names in it unescaped exist, so a space, a "|" or a letter
// beyond ASCII (UTF-8, or else the bytes as they came) is taken and percent-encoded. That is not how
// a browser reads every Location: a backslash here is a character like any other, percent-encoded
// in the path ("/\other.example/x" stays on the host, at "/%5Cother.example/x") or part of the user
// info before an "@" ("http://a.example\@b.example/" goes to b.example), where a browser reads it as
// a "/" and goes to other.example or a.example; and a tab is percent-encoded, not dropped. The rule
// above judges the scheme, host and port read here, the ones the request goes to. An empty header
// or one that names no address (a broken host or port) gives an invalid URL.
QUrl redirectTarget(const QUrl &from, const QByteArray &location);

// The request that follows `request` to `to` after an answer with `status`, as browsers make it:
// 307 and 308 keep the method and body; 303 makes a body-less GET of everything but HEAD, and 301
// and 302 make one of a POST. The headers stay, but for those that described a dropped body.
HttpRequest redirectedRequest(const HttpRequest &request, int status, const QUrl &to);

} // namespace platform
