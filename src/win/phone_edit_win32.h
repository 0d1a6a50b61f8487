// The keyboard rules of the phone box 编辑框2 on a native edit control.
#pragma once

#include <windows.h>

#include <string_view>

namespace morvessa::win {

// Subclasses `edit` so that typed characters of code 32 and above other than
// "0"-"9" and "-" are dropped without a sound, and a paste inserts the
// clipboard's text up to its first line break, cut to what fits in the six
// bytes (GBK) the box may hold. Returns false when the subclass cannot be
// installed.
bool InstallPhoneEditFilter(HWND edit);

// The longest start of `line` that takes at most `room` bytes in GBK,
// never ending inside a surrogate pair.
std::wstring_view PrefixWithinGbkBytes(std::wstring_view line, int room);

// `pasted` up to (not including) its first "\r" or "\n".
std::wstring_view FirstLine(std::wstring_view pasted);

}  // namespace morvessa::win
