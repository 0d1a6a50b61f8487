#include "win/startup_progress_win32.h"

#include <utility>

#include "textops/gbk.h"
#include "win/dpi_win32.h"
#include "win/wide_text_win32.h"

namespace morvessa::win {
namespace {

constexpr wchar_t kClassName[] = L"MorvessaStartupProgress";
constexpr int kCancelId = 200;
constexpr SIZE kClientSize{260, 80};

bool RegisterProgressClass(WNDPROC procedure) {
  static const bool registered = [procedure] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    windowClass.lpszClassName = kClassName;
    return RegisterClassExW(&windowClass) != 0;
  }();
  return registered;
}

}  // namespace

bool StartupProgress::Show(std::function<void()> onCancel) {
  Hide();
  if (!RegisterProgressClass(&StartupProgress::WindowProc)) return false;
  constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  window_ = CreateWindowExW(0, kClassName, L"Morvessa(Ostrelle ID:tervolin)", kStyle, 0, 0, 0, 0, nullptr, nullptr,
                            GetModuleHandleW(nullptr), this);
  if (window_ == nullptr) return false;
  onCancel_ = std::move(onCancel);

  const UINT dpi = WindowDpi(window_);
  LOGFONTW logFont{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof logFont, &logFont);
  logFont.lfHeight = MulDiv(logFont.lfHeight, static_cast<int>(dpi), static_cast<int>(SystemDpi()));
  font_ = CreateFontIndirectW(&logFont);

  HWND text = CreateWindowExW(0, L"STATIC", WideFromGbk(Gbk("正在查询…")).c_str(),
                              WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, Scaled(12, dpi), Scaled(12, dpi),
                              Scaled(236, dpi), Scaled(20, dpi), window_, nullptr, GetModuleHandleW(nullptr), nullptr);
  HWND button = CreateWindowExW(0, L"BUTTON", WideFromGbk(Gbk("取消")).c_str(),
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, Scaled(172, dpi), Scaled(44, dpi),
                                Scaled(76, dpi), Scaled(26, dpi), window_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCancelId)), GetModuleHandleW(nullptr),
                                nullptr);
  for (HWND control : {text, button}) {
    if (control != nullptr && font_ != nullptr) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  const SIZE outer =
      OuterSizeForClient(SIZE{Scaled(kClientSize.cx, dpi), Scaled(kClientSize.cy, dpi)}, kStyle, 0, dpi);
  SetWindowPos(window_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - outer.cx) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - outer.cy) / 2, outer.cx, outer.cy, SWP_NOZORDER);
  ShowWindow(window_, SW_SHOW);
  if (button != nullptr) SetFocus(button);
  return true;
}

void StartupProgress::Hide() {
  onCancel_ = nullptr;
  if (window_ != nullptr) DestroyWindow(std::exchange(window_, nullptr));
  if (font_ != nullptr) DeleteObject(std::exchange(font_, nullptr));
}

bool StartupProgress::IsCancelKey(const MSG& message) const {
  return window_ != nullptr && message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE &&
         (message.hwnd == window_ || IsChild(window_, message.hwnd));
}

void StartupProgress::Cancel() {
  std::function<void()> onCancel = std::exchange(onCancel_, nullptr);
  Hide();
  if (onCancel) onCancel();
}

LRESULT CALLBACK StartupProgress::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<StartupProgress*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kCancelId && HIWORD(wParam) == BN_CLICKED && self != nullptr) {
        self->Cancel();
        return 0;
      }
      break;
    case WM_CLOSE:
      if (self != nullptr && self->window_ == window) self->Cancel();
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace morvessa::win
