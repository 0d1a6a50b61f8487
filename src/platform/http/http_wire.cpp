#include "platform/http/http_wire.h"

#include <algorithm>
#include <cstring>

#include "textops/text.h"

namespace morvessa::platform {
namespace {


}  // namespace

bool HostIsUsable(const std::string& host) {
  if (host.empty()) return false;
  return std::none_of(host.begin(), host.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F || std::strchr("/?#@\\", c) != nullptr;
  });
}

bool EndpointIsUsable(const std::string& host, int port) {
  return HostIsUsable(host) && port >= 0 && port <= 65535;
}

std::string EncodeRequestTarget(const std::string& objectName) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string target;
  target.reserve(objectName.size());
  for (const char c : objectName) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) {
      target += '%';
      target += kHex[byte >> 4];
      target += kHex[byte & 0x0F];
    } else {
      target += c;
    }
  }
  return target;
}

std::vector<std::string> HeaderBlockLines(const std::string& headerBlock) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : headerBlock) {
    if (c == '\r' || c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string FirstLine(const std::string& value) { return value.substr(0, value.find_first_of("\r\n")); }

std::string ProxyForScheme(const std::string& proxyList, const std::string& scheme) {
  std::string entry;
  // One pass over the list; a separator (or the end) completes an entry.
  for (std::size_t i = 0; i <= proxyList.size(); ++i) {
    const char c = i < proxyList.size() ? proxyList[i] : ';';
    if (c != ' ' && c != '\t' && c != ';') {
      entry += c;
      continue;
    }
    if (entry.empty()) continue;
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) return entry;
    if (EqualsIgnoringAsciiCase(entry.substr(0, equals), scheme)) return entry.substr(equals + 1);
    entry.clear();
  }
  return {};
}

bool CopyRawHeaderBlock(bool answered, const std::string& block, char* buffer, std::size_t* length) {
  if (!answered) {
    *length = 0;
    return false;
  }
  if (block.size() + 1 > *length) {
    *length = block.size() + 1;
    return false;
  }
  std::memcpy(buffer, block.c_str(), block.size() + 1);
  *length = block.size();
  return true;
}

}  // namespace morvessa::platform
