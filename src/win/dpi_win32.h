// Sizes given at 96 dots per inch, scaled to a monitor's DPI.
#pragma once

#include <windows.h>

namespace morvessa::win {

inline constexpr UINT kBaseDpi = 96;

// `pixels` at 96 DPI scaled to `dpi`, rounded to the nearest pixel.
inline int Scaled(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), kBaseDpi); }

// The DPI of the monitor `window` is on (GetDpiForWindow where the system
// has it, else the screen's DPI); 96 when neither answers.
UINT WindowDpi(HWND window);

// The screen's DPI as the system reports it to programs that are not
// aware of monitors: the DPI the stock fonts are made for.
UINT SystemDpi();

// The outer size of a caption-and-frame window whose client area is
// `client` (already scaled) at `dpi`.
SIZE OuterSizeForClient(SIZE client, DWORD style, DWORD exStyle, UINT dpi);

// Sizes `window` (of `style`, no extended style) for a client area of
// `client` at 96 DPI scaled to `dpi`, and puts it in the middle of the
// primary screen; `flags` go to SetWindowPos with SWP_NOZORDER.
void CentreOnPrimaryScreen(HWND window, SIZE client, DWORD style, UINT dpi, UINT flags);

// DEFAULT_GUI_FONT at `dpi` (the stock font is made for the system DPI), in
// bold when asked. The caller owns it (DeleteObject); null when it cannot be
// made.
HFONT GuiFontFor(UINT dpi, bool bold = false);

}  // namespace morvessa::win
