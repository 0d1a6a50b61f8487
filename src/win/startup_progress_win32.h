// The small "正在查询…" window with a "取消" button that shows while a slow
// start-up query runs and the main window is still hidden, built from the
// layout in query/query_form_layout.h.
#pragma once

#include <windows.h>

#include <functional>

namespace morvessa::win {

class StartupProgress {
 public:
  StartupProgress() = default;
  ~StartupProgress() { Hide(); }
  StartupProgress(const StartupProgress&) = delete;
  StartupProgress& operator=(const StartupProgress&) = delete;

  // Shows the window, centred on the primary screen and scaled to its DPI;
  // `onCancel` runs once when "取消" is clicked or the window is closed (the
  // caller handles Esc through IsCancelKey). False when it cannot be made.
  bool Show(std::function<void()> onCancel);
  // Destroys the window without running `onCancel`.
  void Hide();

  HWND Window() const { return window_; }
  // True when `message` is Esc pressed inside this window.
  bool IsCancelKey(const MSG& message) const;
  // Runs `onCancel` (once) and hides the window.
  void Cancel();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  std::function<void()> onCancel_;
};

}  // namespace morvessa::win
