// GBK texts to and from the wide-character strings of the Win32 controls.
// The conversion is always explicit (code page 936), so Chinese shows
// correctly whatever the system's ANSI code page is.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "textops/text.h"

namespace morvessa::win {

std::wstring WideFromGbk(std::string_view gbk);
Text GbkFromWide(std::wstring_view wide);
// A UTF-8 text written in the source (the window layout's captions) as the
// wide text a control shows, through GBK like every other text.
std::wstring WideFromSource(const char* utf8);

// The window's text (an edit box's content, a caption) as GBK; empty when
// the window has none.
Text WindowTextGbk(HWND window);
void SetWindowTextGbk(HWND window, const Text& text);

}  // namespace morvessa::win
