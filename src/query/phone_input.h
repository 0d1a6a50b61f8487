// What the phone box 编辑框2 takes from the keyboard: at most six bytes of
// GBK, and of the typed characters of code 32 and above only the digits and
// the minus sign. Both windows apply these rules to typing and pasting;
// text set by the program is not limited.
#pragma once

namespace morvessa {

inline constexpr int kPhoneMaxBytes = 6;

// True for a typed character the box accepts: a control character (below
// 32: Backspace, the clipboard shortcuts), "0" to "9" or "-".
constexpr bool PhoneBoxAcceptsTyped(char32_t c) { return c < 32 || (c >= U'0' && c <= U'9') || c == U'-'; }

}  // namespace morvessa
