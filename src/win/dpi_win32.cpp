/*
 * Works out DPI values and scales window sizes and fonts to them. WindowDpi and OuterSizeForClient
 * look up newer user32 exports once, on first call. Where the system lacks those exports, they
 * fall back to the system DPI and AdjustWindowRectEx. CentreOnPrimaryScreen and GuiFontFor build
 * on them to size and place windows and to scale the stock GUI font.
 */
#include "win/dpi_win32.h"

namespace morvessa::win {
namespace {

// An export of user32.dll that older systems lack, or null.
template <typename Function>
Function User32Export(const char* name) {
  // user32.dll is loaded in any GUI process, so GetModuleHandleW finds it without loading it or
  // adding a reference.
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

}  // namespace

UINT SystemDpi() {
  HDC screen = GetDC(nullptr);
  // A failed GetDC, or an answer of zero or less, gives kBaseDpi (96).
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

UINT WindowDpi(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  // Looked up once per process; the static keeps the result, even when it is null.
  static const auto getDpiForWindow = User32Export<GetDpiForWindowFunction>("GetDpiForWindow");
  if (getDpiForWindow != nullptr && window != nullptr) {
    const UINT dpi = getDpiForWindow(window);
    // GetDpiForWindow gives 0 for a window it cannot answer for, and the system DPI is used
    // instead.
    if (dpi != 0) return dpi;
  }
  return SystemDpi();
}

SIZE OuterSizeForClient(SIZE client, DWORD style, DWORD exStyle, UINT dpi) {
  using AdjustForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = User32Export<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
  RECT frame{0, 0, client.cx, client.cy};
  const BOOL adjusted = adjustForDpi != nullptr ? adjustForDpi(&frame, style, FALSE, exStyle, dpi)
                                                : AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  // When the adjustment fails, the client size is returned as the outer size.
  if (!adjusted) return client;
  return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

void CentreOnPrimaryScreen(HWND window, SIZE client, DWORD style, UINT dpi, UINT flags) {
  // The client size is first scaled from 96 DPI, so 400 at 144 DPI becomes 600, and then the frame
  // for that DPI is added.
  const SIZE outer = OuterSizeForClient(SIZE{Scaled(client.cx, dpi), Scaled(client.cy, dpi)}, style, 0, dpi);
  SetWindowPos(window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - outer.cx) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - outer.cy) / 2, outer.cx, outer.cy, SWP_NOZORDER | flags);
}

HFONT GuiFontFor(UINT dpi, bool bold) {
  LOGFONTW font{};
  if (GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font) == 0) return nullptr;
  // The stock font is made for the system DPI, so its height is rescaled by dpi over SystemDpi: a
  // height of -11 at system 96 becomes -22 at 192.
  font.lfHeight = MulDiv(font.lfHeight, static_cast<int>(dpi), static_cast<int>(SystemDpi()));
  if (bold) font.lfWeight = FW_BOLD;
  return CreateFontIndirectW(&font);
}

}  // namespace morvessa::win
