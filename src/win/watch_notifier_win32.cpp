/*
 * Puts the program's icon in the notification area and shows balloons on it, through a hidden
 * window created on the first Connect. Connect registers the window class, creates the window with
 * the notifier as its creation parameter, loads the small icon and adds it; AddIcon then asks for
 * version 4 callbacks. WindowProc finds the notifier again in the window's user data, passes
 * clicks to the click handler and puts the icon back when the shell sends TaskbarCreated. added_
 * gates the later calls: NotifyNewEntries and Remove do nothing until an add has succeeded.
 */
#include "win/watch_notifier_win32.h"

#include <shellapi.h>

#include <algorithm>
#include <string>

#include "textops/gbk.h"
#include "win/wide_text_win32.h"

namespace morvessa::win {
namespace {

constexpr wchar_t kWindowClass[] = L"MorvessaNotificationArea";
constexpr UINT kIconId = 1;
constexpr UINT kCallbackMessage = WM_APP + 1;

// Copies `text` into a fixed field of NOTIFYICONDATAW, cut to fit with its
// terminator.
template <std::size_t N>
void CopyField(wchar_t (&field)[N], const std::wstring& text) {
  // One slot is kept for the terminator: with N = 128 and a 200-character text, 127 characters are
  // copied and L'\0' goes at index 127.
  const std::size_t length = std::min(text.size(), N - 1);
  std::copy_n(text.data(), length, field);
  field[length] = L'\0';
}

// Every Shell_NotifyIconW call names the icon by this same window and id, so the modify and delete
// calls reach the icon that was added.
NOTIFYICONDATAW IconData(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = kIconId;
  return data;
}

}  // namespace

TrayWatchNotifier::~TrayWatchNotifier() {
  Remove();
  if (window_ != nullptr) DestroyWindow(window_);
  if (icon_ != nullptr) DestroyIcon(icon_);
}

bool TrayWatchNotifier::Connect(Text& problem) {
  // A second Connect after a successful one adds nothing.
  if (added_) return true;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (window_ == nullptr) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &TrayWatchNotifier::WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);  // fails harmlessly when already registered
    // A hidden top-level window (not a message-only one), so that it hears
    // when the notification area is made anew and puts the icon back.
    window_ = CreateWindowExW(0, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, this);
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
  }
  if (icon_ == nullptr) {
    icon_ = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                          GetSystemMetrics(SM_CYSMICON), 0));
  }
  // A missing resource icon does not fail Connect, since AddIcon falls back to the stock
  // application icon.
  if (window_ == nullptr || !AddIcon()) {
    problem = Gbk("无法在通知区域显示图标，新的进展只在窗口中标出。");
    return false;
  }
  return true;
}

bool TrayWatchNotifier::AddIcon() {
  NOTIFYICONDATAW data = IconData(window_);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kCallbackMessage;
  data.hIcon = icon_ != nullptr ? icon_ : LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  CopyField(data.szTip, L"Morvessa");
  if (!Shell_NotifyIconW(NIM_ADD, &data)) return false;
  // The version request's result is not checked; the icon counts as added once NIM_ADD succeeded.
  data.uVersion = NOTIFYICON_VERSION_4;
  Shell_NotifyIconW(NIM_SETVERSION, &data);
  added_ = true;
  return true;
}

void TrayWatchNotifier::NotifyNewEntries(const Text& lot, const ProgressEntry& newest, std::size_t count) {
  if (!added_) return;
  NOTIFYICONDATAW data = IconData(window_);
  // With NIF_INFO alone, only the balloon fields change; the icon and its tip stay as added.
  data.uFlags = NIF_INFO;
  data.dwInfoFlags = NIIF_INFO;
  CopyField(data.szInfoTitle, WideFromGbk(NotificationTitle(lot, count)));
  CopyField(data.szInfo, WideFromGbk(NotificationBody(newest)));
  Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayWatchNotifier::Remove() {
  if (!added_) return;
  NOTIFYICONDATAW data = IconData(window_);
  Shell_NotifyIconW(NIM_DELETE, &data);
  added_ = false;
}

LRESULT CALLBACK TrayWatchNotifier::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    // Before this message the user data is zero, so self is null and early messages go straight to
    // DefWindowProcW.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<TrayWatchNotifier*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr && message == kCallbackMessage) {
    // NOTIFYICON_VERSION_4 puts the event in the low word; older versions
    // send it as the whole of lParam, which fits there too.
    switch (LOWORD(lParam)) {
      case NIN_BALLOONUSERCLICK:
      case NIN_SELECT:
      case NIN_KEYSELECT:
      case WM_LBUTTONUP:
        if (self->onClick_) self->onClick_();
        break;
    }
    return 0;
  }
  // When the shell is restarted, the icon is added again; if that add fails, added_ stays false
  // and later balloons are skipped.
  if (self != nullptr && message == self->taskbarCreated_ && message != 0 && self->added_) {
    self->added_ = false;
    self->AddIcon();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace morvessa::win
