/*
 * Shows a captioned window with a text line and a cancel button, built from layout entries scaled
 * to the window's DPI, and sends its cancel to a callback. Show first hides any earlier window and
 * registers the class once per process. It passes this as the create parameter, so WindowProc
 * finds the object through GWLP_USERDATA. The font it creates is owned until Hide. Cancel takes
 * the callback out before hiding, so the callback runs at most once.
 */
#include "win/startup_progress_win32.h"

#include <utility>

#include "query/query_form_layout.h"
#include "win/dpi_win32.h"
#include "win/wide_text_win32.h"

namespace morvessa::win {
namespace {

constexpr wchar_t kClassName[] = L"MorvessaStartupProgress";
constexpr int kCancelId = 200;

bool RegisterProgressClass(WNDPROC procedure) {
  // The static lambda registers only on the first call. A procedure passed later is ignored, and a
  // failed registration stays failed for every later call.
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
  // The main window's title: the window stands for it until it shows.
  window_ = CreateWindowExW(0, kClassName, WideFromSource(layout::kWindowTitle).c_str(), kStyle, 0, 0, 0, 0, nullptr,
                            nullptr, GetModuleHandleW(nullptr), this);
  if (window_ == nullptr) return false;
  // Stored only once the window exists, so a Show that fails leaves no callback behind.
  onCancel_ = std::move(onCancel);

  const UINT dpi = WindowDpi(window_);
  font_ = GuiFontFor(dpi);

  const auto create = [&](const wchar_t* className, const layout::Control& control, DWORD style, int id) {
    const layout::Rect& rect = control.place;
    return CreateWindowExW(0, className, WideFromSource(control.caption).c_str(), WS_CHILD | WS_VISIBLE | style,
                           Scaled(rect.left, dpi), Scaled(rect.top, dpi), Scaled(rect.width, dpi),
                           Scaled(rect.height, dpi), window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
  };
  HWND text = create(L"STATIC", layout::kProgressText, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0);
  HWND button = create(L"BUTTON", layout::kProgressCancel, WS_TABSTOP | BS_PUSHBUTTON, kCancelId);
  for (HWND control : {text, button}) {
    if (control != nullptr && font_ != nullptr) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  CentreOnPrimaryScreen(window_, SIZE{layout::kProgressClientWidth, layout::kProgressClientHeight}, kStyle, dpi, 0);
  ShowWindow(window_, SW_SHOW);
  if (button != nullptr) SetFocus(button);
  return true;
}

void StartupProgress::Hide() {
  onCancel_ = nullptr;
  // Clearing window_ first means that IsCancelKey and the WM_CLOSE check in WindowProc no longer
  // match this window while it is being destroyed.
  if (window_ != nullptr) DestroyWindow(std::exchange(window_, nullptr));
  if (font_ != nullptr) DeleteObject(std::exchange(font_, nullptr));
}

bool StartupProgress::IsCancelKey(const MSG& message) const {
  return window_ != nullptr && message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE &&
         (message.hwnd == window_ || IsChild(window_, message.hwnd));
}

void StartupProgress::Cancel() {
  // Taken before Hide, which would otherwise drop it. The callback then runs with the window
  // already gone.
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
      // Returning 0 without calling DefWindowProc keeps the system from destroying the window on
      // its own; Cancel destroys it through Hide. The window_ check ignores a close for a window
      // this object no longer holds.
      if (self != nullptr && self->window_ == window) self->Cancel();
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace morvessa::win
