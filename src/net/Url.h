// The small text rules of HTTP that the client, the machine and the tests all apply:
// splitting a URL, following a "Location:" value (the client's rule, the only one), and
// taking the first "Set-Cookie:" line.
// Kept in one place so that no caller carries its own copy of a rule.
#pragma once

#include <string>
#include <string_view>

#include "platform/ByteString.h"

namespace tessaly {

struct TUrlParts {
    std::string scheme = "http";
    std::string user;
    std::string password;
    bool hasCredentials = false;
    std::string host;
    std::string port;  // empty when the URL names none
    std::string path;  // from the first "/" on, query text included
};

// Splits "scheme://user:password@host:port/path". The scheme defaults to "http"; a host in
// square brackets is an IPv6 literal.
TUrlParts SplitUrl(const std::string& url);

// True for "https" in any case: the URL is fetched over TLS.
bool IsSecureScheme(const std::string& scheme);

// A host as it is written in a URL: an IPv6 literal goes in square brackets.
std::string HostForUrl(const std::string& host);

// "scheme://host[:port]", without the path.
std::string Origin(const TUrlParts& url);

// The "Host:" value for a request to `url`: the host, and its port when that is not the
// scheme's default (80, or 443 for "https").
std::string HostHeaderValue(const TUrlParts& url);

// True when `text` holds a control character (below 32, or 127) or a blank: bytes that
// would end or split a request line or a header line if sent as they are.
bool HasUnsafeAddressBytes(std::string_view text);

// `address` with those bytes percent-encoded ("%0D", "%20"), every other byte as it is. An
// address built from a page, a definition or a template goes out through this, so that a
// decoded "&#13;&#10;" can never start a header line of its own.
std::string EncodeUnsafeAddressBytes(std::string_view address);

// The client's next target after a "Location:" value: a path replaces the path on the same
// host; a URL with a scheme switches host, port and path; anything else is a name under the
// root of the current host. Returns true when the next request line must carry the
// absolute form (the bare-name case).
bool FollowLocation(TUrlParts& target, const std::string& value);

// Header lines as one text, each followed by CR LF.
std::string HeaderText(const TStrings& lines);

// The cookie a response sets, as the program sends it back: whatever follows the first
// "Set-Cookie:" in the header text and one more character (normally the blank), up to the
// line's end; attributes such as the path are kept. Empty when there is none.
std::string FirstSetCookie(const std::string& header);

// What goes back in a "Cookie:" header for a "Set-Cookie:" value: its name=value pair,
// without the attributes (path, expiry, flags) that only tell the client how to keep it.
// A pair holding a control character is no cookie: empty.
std::string CookiePair(const std::string& setCookie);

}  // namespace tessaly
