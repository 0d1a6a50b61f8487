// Which double-byte characters of code page 936 come back unchanged from a
// trip to UTF-16 and back: for readers that take GBK bytes as they are where
// the same text converted to UTF-16 and back would give the same bytes.
#pragma once

#include <bitset>

namespace morvessa {

// True when `lead` and `trail` form one character that GbkToUtf16 turns into
// one UTF-16 unit which Utf16ToGbk turns back into exactly these two bytes.
// False for an undefined pair, a byte that is no lead or trail byte, and a
// character whose code has another form it converts back to.
//
// Answers come from the code-page layer itself, one lead byte's row at a
// time when a character of that row is first asked about; any thread may
// ask.
bool GbkPairRoundTrips(unsigned char lead, unsigned char trail);

// The answers for every trail byte after `lead` (0x81..0xFE), indexed by the
// trail byte: for readers that ask often and keep the rows they met.
const std::bitset<256>& GbkRoundTripRow(unsigned char lead);

}  // namespace morvessa
