// Puts text on the Windows clipboard.
#pragma once

#include <windows.h>

#include "textops/text.h"

namespace morvessa::win {

// Replaces the clipboard's content with `text` (GBK) as Unicode text, its
// line ends written "\r\n" as Windows programs expect them. Returns false
// when the clipboard cannot be opened or the memory not allocated; the
// clipboard is then left as it was.
bool PutTextOnClipboard(HWND owner, const Text& text);

}  // namespace morvessa::win
