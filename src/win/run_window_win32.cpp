#include "win/run_window_win32.h"

#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>

#include <memory>

#include "query/query_form_layout.h"
#include "win/dpi_win32.h"
#include "win/query_form_win32.h"
#include "win/query_controller_win32.h"
#include "win/watch_controller_win32.h"
#include "win/wide_text_win32.h"

namespace morvessa::win {
namespace {

constexpr wchar_t kFrameClass[] = L"MorvessaMainWindow";
// A top-level window with a fixed frame, no Maximize button.
constexpr DWORD kFrameStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
// How long the exit waits for a cancelled worker before the process ends.
constexpr DWORD kExitGraceMs = 500;

// The frame window: its class and procedure, the keys it takes before the
// controls, its DPI and activation; the query and watching are the
// controllers' it hands their messages to.
class Win32FrameWindow {
 public:
  Win32FrameWindow(const WindowHandlers& handlers, const WatchSetup* watch)
      : handlers_(handlers), watchSetup_(watch) {}

  // Creates the frame and its controls; false when either cannot be made.
  bool Create();
  // The watch restored, then the query session's start-up (the window shows
  // when it says so).
  void Start() {
    if (watch_) watch_->Restore();
    queries_->Session().Start();
  }
  // Handles the window's own keys before IsDialogMessage and the controls
  // see them; true when the message is done.
  bool PreTranslate(const MSG& message);
  HWND Frame() const { return frame_; }
  HWND Progress() const { return queries_ ? queries_->Progress() : nullptr; }
  // Before the message loop waits for the next message.
  void BeforeWait() {
    if (watch_) watch_->BeforeWait();
  }
  // After the message loop: true when the workers have ended within the grace.
  bool Finish();

 private:
  static LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  bool IsEscapeWithoutFocus(const MSG& message) const;

  const WindowHandlers& handlers_;
  const WatchSetup* watchSetup_;
  HWND frame_ = nullptr;
  std::unique_ptr<Win32QueryForm> form_;
  std::unique_ptr<Win32QueryController> queries_;
  std::unique_ptr<Win32WatchController> watch_;
  HWND lastFocus_ = nullptr;
};

bool Win32FrameWindow::Create() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &Win32FrameWindow::FrameProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                    GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  windowClass.lpszClassName = kFrameClass;
  if (RegisterClassExW(&windowClass) == 0) return false;

  frame_ = CreateWindowExW(0, kFrameClass, WideFromSource(layout::kWindowTitle).c_str(), kFrameStyle, 0, 0, 0, 0,
                           nullptr, nullptr, instance, this);
  if (frame_ == nullptr) return false;
  form_ = Win32QueryForm::Create(frame_);
  if (form_ == nullptr) {
    DestroyWindow(frame_);
    frame_ = nullptr;
    return false;
  }
  queries_ = std::make_unique<Win32QueryController>(handlers_, *form_);
  if (watchSetup_ != nullptr) {
    watch_ = std::make_unique<Win32WatchController>(*watchSetup_, *form_, [this] { return queries_->Running(); });
    queries_->Session().AddObserver(*watch_);
  }

  // Centred on the primary screen, its size scaled to the monitor's DPI.
  CentreOnPrimaryScreen(frame_, Win32QueryForm::kClientSize, kFrameStyle, WindowDpi(frame_), SWP_NOACTIVATE);
  return true;
}

bool Win32FrameWindow::PreTranslate(const MSG& message) {
  if (queries_ && queries_->PreTranslate(message)) return true;
  if (frame_ == nullptr || (message.hwnd != frame_ && !IsChild(frame_, message.hwnd))) return false;
  if (IsEscapeWithoutFocus(message)) {
    PostMessageW(frame_, WM_CLOSE, 0, 0);
    return true;
  }
  if (message.message == WM_KEYDOWN && form_->RepairListOpen() && form_->InLotBox(message.hwnd)) {
    // The open list of 编辑框1 takes Enter (choose) and Esc (close); Delete
    // forgets the highlighted repair. The focus stays in the edit part
    // while the list is open, so the keys are taken here.
    if (message.wParam == VK_DELETE && watch_) {
      watch_->ForgetHighlightedRepair();
      return true;
    }
    // Enter (choose the highlighted row) and Esc (close) go to the box
    // itself: the edit part would pass them on as the dialog keys.
    if (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE) {
      SendMessageW(form_->LotBox(), WM_KEYDOWN, message.wParam, message.lParam);
      return true;
    }
  }
  if (message.message == WM_KEYDOWN) {
    switch (message.wParam) {
      case VK_ESCAPE:
        PostMessageW(frame_, WM_CLOSE, 0, 0);
        return true;
      case VK_RETURN:
        return true;
      case 'C':
        if (message.hwnd == form_->ReportList() && (GetKeyState(VK_CONTROL) & 0x8000) != 0) {
          form_->CopySelectedRow();
          return true;
        }
        break;
    }
  }
  // The character an Enter would make reaches no control either.
  return message.message == WM_CHAR && (message.wParam == L'\r' || message.wParam == L'\n');
}

bool Win32FrameWindow::IsEscapeWithoutFocus(const MSG& message) const {
  // When no control has the focus (a query disables the control that had
  // it), keys reach the active window as system keys: Esc must close the
  // window then too. Alt+Esc stays the system's.
  constexpr LPARAM kAltDown = LPARAM{1} << 29;
  return message.message == WM_SYSKEYDOWN && message.wParam == VK_ESCAPE && (message.lParam & kAltDown) == 0 &&
         message.hwnd == frame_;
}

bool Win32FrameWindow::Finish() {
  if (queries_ == nullptr) return true;
  queries_->Session().Close();
  if (watch_) watch_->CancelPeriodicRun();
  // One grace for both workers, cancelled together.
  const ULONGLONG deadline = GetTickCount64() + kExitGraceMs;
  const bool ended = queries_->FinishWithin(kExitGraceMs);
  const ULONGLONG now = GetTickCount64();
  return (!watch_ || watch_->FinishWithin(now < deadline ? static_cast<DWORD>(deadline - now) : 0)) && ended;
}

LRESULT CALLBACK Win32FrameWindow::FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* app = reinterpret_cast<Win32FrameWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (app == nullptr || app->frame_ != window || app->form_ == nullptr) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return app->Handle(message, wParam, lParam);
}

LRESULT Win32FrameWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  if (watch_ && watch_->Handle(message, wParam, lParam)) return 0;
  if (queries_->Handle(message, wParam, lParam)) return 0;
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {  // Esc, as IsDialogMessage reports it
        PostMessageW(frame_, WM_CLOSE, 0, 0);
        return 0;
      }
      return 0;  // IDOK (Enter) and the rest do nothing
    case WM_SETCURSOR:
      if (form_->IsBusy()) {
        SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      // The focus returns to the control that last had it; at first to
      // 编辑框1, the first of the tab order.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(frame_, focus)) lastFocus_ = focus;
      } else {
        HWND focus = lastFocus_ != nullptr && IsWindow(lastFocus_) && IsWindowEnabled(lastFocus_)
                         ? lastFocus_
                         : GetNextDlgTabItem(frame_, nullptr, FALSE);
        if (focus != nullptr) SetFocus(focus);
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      form_->ApplyDpi(HIWORD(wParam));
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      const UINT dpi = HIWORD(wParam);
      const SIZE outer = OuterSizeForClient(
          SIZE{Scaled(Win32QueryForm::kClientSize.cx, dpi), Scaled(Win32QueryForm::kClientSize.cy, dpi)},
          kFrameStyle, 0, dpi);
      SetWindowPos(frame_, nullptr, suggested->left, suggested->top, outer.cx, outer.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      // Closing ends a transfer in progress; nothing is saved or asked.
      queries_->Session().Close();
      DestroyWindow(frame_);
      return 0;
    case WM_DESTROY:
      if (watch_) watch_->Stop();  // the icon leaves the notification area now
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(frame_, message, wParam, lParam);
}

void ShowCreationFailure() {
  MessageBoxW(nullptr, WideFromSource(layout::kCreationFailureText).c_str(),
              WideFromSource(layout::kCreationFailureTitle).c_str(), MB_OK | MB_TASKMODAL);
}

}  // namespace

int RunWin32Window(const WindowHandlers& handlers, const WatchSetup* watch) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  Win32FrameWindow app(handlers, watch);
  if (!app.Create()) {
    ShowCreationFailure();
    return -1;
  }
  app.Start();

  MSG message;
  for (;;) {
    app.BeforeWait();
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) break;
    if (app.PreTranslate(message)) continue;
    if (app.Progress() != nullptr && IsDialogMessageW(app.Progress(), &message)) continue;
    if (IsWindow(app.Frame()) && IsDialogMessageW(app.Frame(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (!app.Finish()) {
    // A transfer that has not noticed the cancel (a blocked WinInet call
    // under Wine) would hold the exit: end the process now. The worker
    // writes nothing, so nothing is lost.
    ExitProcess(0);
  }
  return 0;
}

}  // namespace morvessa::win
