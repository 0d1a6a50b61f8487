/*
 * Writes a string as a JSON literal in quotes, escaping only the bytes NeedsEscape picks and
 * copying the rest in runs.
 */
#include "tools/json_text.h"

#include <cstdio>

namespace morvessa::tools {
namespace {

bool NeedsEscape(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Bytes from 0x80 up are not escaped, so UTF-8 sequences pass through whole.
  return byte < 0x20 || byte == 0x7F || c == '"' || c == '\\';
}

void AppendEscaped(std::string& out, char c) {
  switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default: {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += escaped;
    }
  }
}

}  // namespace

// Runs of bytes that need no escape are copied whole.
void AppendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  std::size_t copied = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (!NeedsEscape(utf8[i])) continue;
    out.append(utf8, copied, i - copied);
    AppendEscaped(out, utf8[i]);
    copied = i + 1;
  }
  // Copies the run after the last escape, or all of `utf8` when none was needed.
  out.append(utf8, copied);
  out += '"';
}

std::string JsonString(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  AppendJsonString(out, utf8);
  return out;
}

}  // namespace morvessa::tools
