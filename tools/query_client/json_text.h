// JSON string literals for the client's --json output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvessa::tools {

// `utf8` as a JSON string literal, quotes included: the quote, the backslash
// and the control characters are escaped, everything else is copied as is.
std::string JsonString(std::string_view utf8);

// JsonString(utf8) appended to `out`.
void AppendJsonString(std::string& out, std::string_view utf8);

// The most bytes that text of `characters` characters (or fewer) takes inside
// a JSON string literal: an escaped character takes at most six ("\u001f"),
// any other at most four. A UTF-8 text has no more characters than bytes.
constexpr std::size_t MaxJsonEscapedBytes(std::size_t characters) { return 6 * characters; }

// For text written in place: the length of the longest start of `utf8` that
// needs no escape (utf8.size() when nothing does).
std::size_t JsonPlainPrefix(std::string_view utf8);

// Writes `utf8` escaped as inside a JSON string literal, without the quotes,
// to `out`, which has room for MaxJsonEscapedBytes(utf8.size()) bytes and
// does not overlap `utf8`; returns the end of what it wrote.
char* WriteJsonEscaped(std::string_view utf8, char* out);

}  // namespace morvessa::tools
