// Lookup tables between code page 936 and UTF-16, for the conversions on the
// hot path (whole pages into the regular-expression engine, match texts back
// out). A decode entry is what ICU itself answers for that one character. An
// encode entry is what Windows answers: ICU's exact code when there is one,
// else the best-fit mapping of cp936_best_fit.inc, else the default
// character "?" (ICU would drop invisible characters instead).
//
// The tables are filled from ICU one part at a time, when a character of that
// part is first looked up: a short text touches a few parts, and a process
// that converts little pays little at start-up. Lookups may come from any
// thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace morvessa::platform {

constexpr bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// The UTF-8 form of a unit that is not a surrogate, packed in one value:
// its bytes from the lowest byte up, their count in the highest byte. Stored
// whole (four bytes), it writes the character and one or more bytes that the
// next output overwrites.
constexpr std::uint32_t PackedUtf8(char16_t unit) {
  if (unit < 0x80) return std::uint32_t{unit} | 1u << 24;
  if (unit < 0x800) return (0xC0u | (unit >> 6)) | (0x80u | (unit & 0x3Fu)) << 8 | 2u << 24;
  return (0xE0u | (unit >> 12)) | (0x80u | ((unit >> 6) & 0x3Fu)) << 8 | (0x80u | (unit & 0x3Fu)) << 16 | 3u << 24;
}

class GbkTables {
 public:
  // The tables of the calling process.
  static GbkTables& Get();

  // The UTF-16 unit of the double-byte character lead+trail, or 0 when ICU
  // must decide (an undefined pair, a byte that is no lead byte).
  char16_t Decode(unsigned char lead, unsigned char trail) {
    if (lead < kFirstLead || lead > kLastLead) return u'\0';
    const std::size_t row = lead - kFirstLead;
    if (!decodeRowReady_[row].load(std::memory_order_acquire)) FillDecodeRow(row);
    return decode_[row * 256 + trail];
  }

  // Decode(lead, trail) in UTF-8 as PackedUtf8 gives it, or 0 where Decode
  // gives 0 (or a surrogate): printing writes UTF-8 and needs no UTF-16 in
  // between.
  std::uint32_t DecodeAsUtf8(unsigned char lead, unsigned char trail) {
    if (lead < kFirstLead || lead > kLastLead) return 0;
    const std::size_t row = lead - kFirstLead;
    if (!decodeRowReady_[row].load(std::memory_order_acquire)) FillDecodeRow(row);
    return decodeUtf8_[row * 256 + trail];
  }

  // The code page 936 form of a unit of 0x80 or more: a value below 0x100 for
  // a single byte (0x80 for the euro sign, "2" for U+00B2 by best fit, "?"
  // for a character the code page lacks, a surrogate included), else lead
  // byte * 256 + trail byte. Never 0.
  std::uint16_t Encode(char16_t unit) {
    const std::size_t block = unit >> 8;
    if (!encodeBlockReady_[block].load(std::memory_order_acquire)) FillEncodeBlock(block);
    return encode_[unit];
  }

 private:
  static constexpr unsigned char kFirstLead = 0x81;
  static constexpr unsigned char kLastLead = 0xFE;

  GbkTables() = default;
  void FillDecodeRow(std::size_t row);
  void FillEncodeBlock(std::size_t block);

  std::mutex fillMutex_;
  std::array<std::atomic<bool>, kLastLead - kFirstLead + 1> decodeRowReady_{};
  std::array<std::atomic<bool>, 256> encodeBlockReady_{};
  std::array<char16_t, (kLastLead - kFirstLead + 1) * 256> decode_{};
  std::array<std::uint16_t, 65536> encode_{};
  std::array<std::uint32_t, (kLastLead - kFirstLead + 1) * 256> decodeUtf8_{};  // beside decode_
};

}  // namespace morvessa::platform
