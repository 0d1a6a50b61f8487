// Which double-byte characters of code page 936 come back unchanged from a
// trip to UTF-16 and back: for readers that take GBK bytes as they are where
// the same text converted to UTF-16 and back would give the same bytes.
#pragma once

#include <bitset>

namespace morvessa {

// Whether `byte` starts a double-byte character of code page 936: it pairs
// with the byte after it. Any other byte is a character of its own or a
// trail byte.
constexpr bool IsGbkPairLead(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// For a lead byte (0x81..0xFE), a bit for each trail byte: set when the two
// bytes form one character that GbkToUtf16 turns into one UTF-16 unit which
// Utf16ToGbk turns back into exactly these two bytes. Clear for an undefined
// pair, a byte that is no trail byte, and a character whose code has another
// form it converts back to.
//
// Answers come from the code-page layer itself, one lead byte's row at a
// time when the row is first asked for; any thread may ask. Readers that ask
// often keep the rows they met.
const std::bitset<256>& GbkRoundTripRow(unsigned char lead);

}  // namespace morvessa
