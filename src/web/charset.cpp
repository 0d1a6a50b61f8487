/*
 * Converts UTF-8 bytes to UTF-16 and then to code page 936. Each conversion call runs twice: first
 * with no buffer to learn the size, then into a buffer of that size. Both GBK results share one
 * template, so the string and ByteBuffer forms give the same bytes.
 */
#include "web/charset.h"

#include "platform/codepage/codepage.h"

namespace morvessa {
namespace {

// The UTF-16 units of `utf8`, in the two steps of the conversion call.
std::u16string WideOf(std::string_view utf8) {
  const int units = platform::MultiByteToWide(platform::CodePage::Utf8, utf8, nullptr, 0);
  // A size of zero or less gives empty output; this covers both empty input and a failed call.
  if (units <= 0) return {};
  std::u16string wide(static_cast<std::size_t>(units), u'\0');
  platform::MultiByteToWide(platform::CodePage::Utf8, utf8, wide.data(), units);
  return wide;
}

// `wide` in code page 936, with the composite check, into a byte container.
template <typename Bytes>
Bytes GbkOf(const std::u16string& wide) {
  constexpr bool kCompositeCheck = true;
  const int size = platform::WideToMultiByte(platform::CodePage::Gbk, kCompositeCheck, wide, nullptr, 0);
  if (size <= 0) return {};
  Bytes out(static_cast<std::size_t>(size), 0);
  platform::WideToMultiByte(platform::CodePage::Gbk, kCompositeCheck, wide, reinterpret_cast<char*>(out.data()), size);
  return out;
}

// Lets the ByteBuffer's bytes be read as characters without copying them.
std::string_view View(const ByteBuffer& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

ByteBuffer Utf8ToWide(const ByteBuffer& bytes) {
  const std::u16string wide = WideOf(View(bytes));
  ByteBuffer out(2 * wide.size());
  // Low byte first: the unit 0x4E2D is written as 0x2D, 0x4E.
  for (std::size_t i = 0; i < wide.size(); ++i) {
    out[2 * i] = static_cast<std::uint8_t>(wide[i] & 0xFF);
    out[2 * i + 1] = static_cast<std::uint8_t>(wide[i] >> 8);
  }
  return out;
}

ByteBuffer Utf8ToGbk(const ByteBuffer& bytes) { return GbkOf<ByteBuffer>(WideOf(View(bytes))); }

std::string Utf8ToGbkBytes(std::string_view bytes) { return GbkOf<std::string>(WideOf(bytes)); }

}  // namespace morvessa
