// The code-page conversions against their contracts in
// platform/codepage/codepage.h: every character of code page 936 comes back
// as the same bytes, each UTF-16 unit becomes one or two bytes, composition
// never lengthens a text, valid UTF-8 survives the trip through UTF-16, and
// the Windows-shaped calls report the sizes they then fill.
#include <algorithm>
#include <string>

#include "fuzz_support.h"
#include "platform/codepage/codepage.h"

namespace morvessa::platform {
namespace {

void CheckGbk(const std::string& bytes) {
  const std::u16string wide = GbkToUtf16(bytes);
  FUZZ_CHECK(wide.size() <= bytes.size());
  if (wide.find(u'\uFFFD') == std::u16string::npos) FUZZ_CHECK(Utf16ToGbk(wide) == bytes);

  const int units = MultiByteToWide(CodePage::Gbk, bytes, nullptr, 0);
  FUZZ_CHECK(units == static_cast<int>(wide.size()));
  std::u16string buffer(wide.size(), u'\0');
  FUZZ_CHECK(MultiByteToWide(CodePage::Gbk, bytes, buffer.data(), units) == units && buffer == wide);
  if (units > 0) FUZZ_CHECK(MultiByteToWide(CodePage::Gbk, bytes, buffer.data(), units - 1) == 0);
}

void CheckUtf16(const std::u16string& wide) {
  const std::string plain = Utf16ToGbk(wide);
  FUZZ_CHECK(plain.size() >= wide.size() && plain.size() <= 2 * wide.size());
  FUZZ_CHECK(std::count(plain.begin(), plain.end(), '\0') == std::count(wide.begin(), wide.end(), u'\0'));
  const std::string composed = Utf16ToGbk(wide, true);
  FUZZ_CHECK(composed.size() <= plain.size());

  const int size = WideToMultiByte(CodePage::Gbk, true, wide, nullptr, 0);
  FUZZ_CHECK(size == static_cast<int>(composed.size()));
  std::string buffer(composed.size(), '\0');
  FUZZ_CHECK(WideToMultiByte(CodePage::Gbk, true, wide, buffer.data(), size) == size && buffer == composed);
}

void CheckUtf8(const std::string& bytes) {
  const std::u16string wide = Utf8ToUtf16(bytes);
  if (wide.find(u'\uFFFD') == std::u16string::npos) FUZZ_CHECK(Utf16ToUtf8(wide) == bytes);
}

}  // namespace
}  // namespace morvessa::platform

// The input is read three ways: as GBK bytes, as UTF-16 units (pairs of
// bytes, little-endian) and as UTF-8 bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvessa::platform;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::u16string wide(size / 2, u'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  CheckGbk(bytes);
  CheckUtf16(wide);
  CheckUtf8(bytes);
  return 0;
}
