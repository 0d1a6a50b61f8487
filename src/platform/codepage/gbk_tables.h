// Lookup tables between code page 936 and UTF-16, for the conversions on the
// hot path (whole pages into the regular-expression engine, match texts back
// out). A decode entry is what ICU itself answers for that one character. An
// encode entry is what Windows answers: ICU's exact code when there is one,
// else the best-fit mapping of cp936_best_fit.inc, else the default
// character "?" (ICU would drop invisible characters instead).
//
// The tables are computed with ICU when the program is built (the build tool
// make_gbk_tables.cpp writes them) and are constant data: a lookup opens no
// converter and loads no ICU data, and may come from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/codepage/gbk_characters.h"

namespace morvessa::platform {

inline constexpr std::size_t kGbkLeadCount = kGbkLastLead - kGbkFirstLead + 1;
inline constexpr std::size_t kGbkDecodeTableSize = kGbkLeadCount * 256;
inline constexpr std::size_t kGbkEncodeTableSize = 65536;

constexpr bool IsSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Row (lead byte - kGbkFirstLead) * 256 + trail byte: the unit, or 0.
extern const char16_t kGbkDecodeTable[kGbkDecodeTableSize];
// Indexed by the UTF-16 unit: see GbkEncode.
extern const std::uint16_t kGbkEncodeTable[kGbkEncodeTableSize];

// The UTF-16 unit of the double-byte character lead+trail, or 0 when ICU
// must decide (an undefined pair, a byte that is no lead byte).
inline char16_t GbkDecode(unsigned char lead, unsigned char trail) {
  if (!IsGbkLeadByte(lead)) return u'\0';
  return kGbkDecodeTable[(lead - kGbkFirstLead) * std::size_t{256} + trail];
}

// The code page 936 form of a unit of 0x80 or more: a value below 0x100 for
// a single byte (0x80 for the euro sign, "2" for U+00B2 by best fit, "?" for
// a character the code page lacks, a surrogate included), else lead byte *
// 256 + trail byte. Never 0.
inline std::uint16_t GbkEncode(char16_t unit) { return kGbkEncodeTable[unit]; }

}  // namespace morvessa::platform
