// Text rules of the HTTP service layer that need no network: how an object
// name goes on the request line, how a header block splits into lines and
// which proxy a scheme uses.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace morvessa::platform {

// `objectName` with every byte that cannot stand in a request line (space,
// control bytes 0x00-0x1F and 0x7F) written as "%XX" (upper-case hex); every
// other byte, "&", "%" and bytes of double-byte characters included, stays.
std::string EncodeRequestTarget(const std::string& objectName);

// True for a host name (or IPv4 address, without port) that cannot change
// the meaning of the address it goes into: not empty, and without "/", "?",
// "#", "@", "\", blanks or control bytes.
bool HostIsUsable(const std::string& host);

// True when a connection to `host` at `port` may be opened: a usable host
// and a port from 0 (the scheme's own) to 65535.
bool EndpointIsUsable(const std::string& host, int port);

// The non-empty lines of a request header block. Lines are separated by
// "\r\n"; a lone CR or LF also ends a line, so that no header can smuggle a
// line break onto the wire.
std::vector<std::string> HeaderBlockLines(const std::string& headerBlock);

// `value` up to its first CR or LF: what of it may stand in one header line
// (the agent name, for example), so that it can never start a line of its own.
std::string FirstLine(const std::string& value);

// The proxy ("host:port") that requests of `scheme` ("http", "https") use
// according to `proxyList`: entries separated by blanks or ";", each
// "scheme=host:port" or, for every scheme, "host:port". Scheme names are
// compared ignoring ASCII case; the first matching entry wins. Empty: go
// direct.
std::string ProxyForScheme(const std::string& proxyList, const std::string& scheme);

// HttpRequest::QueryRawHeaders for a request whose answer's header block is
// `block` (`answered` false: no answer arrived), the same for every backend.
bool CopyRawHeaderBlock(bool answered, const std::string& block, char* buffer, std::size_t* length);

}  // namespace morvessa::platform
