#include "textops/gbk.h"

#include "platform/codepage/codepage.h"

namespace morvessa {

Text Gbk(std::string_view utf8) { return platform::Utf16ToGbk(platform::Utf8ToUtf16(utf8)); }

// Written in place: room for the longest conversion first, cut to what it
// took after.
void AppendGbkAsUtf8(std::string& out, std::string_view gbk) {
  const std::size_t start = out.size();
  out.resize(start + platform::MaxUtf8BytesOfGbk(gbk.size()));
  char* const begin = out.data();
  out.resize(static_cast<std::size_t>(platform::WriteGbkAsUtf8(gbk, begin + start) - begin));
}

std::string GbkToUtf8(std::string_view gbk) {
  std::string out;
  AppendGbkAsUtf8(out, gbk);
  return out;
}

}  // namespace morvessa
