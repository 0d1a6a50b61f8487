// Tells of new progress entries in the notification area: the program's
// icon there, and a balloon saying which LOT changed and its newest entry.
// A click on the balloon or on the icon brings the window to the front.
//
// Lives on the window thread: its hidden window receives the notification
// area's messages through that thread's message loop. The icon is removed
// when the notifier ends (or Remove is called), so that no dead icon stays
// behind after the program.
#pragma once

#include <windows.h>

#include <functional>

#include "watch/watch_notifier.h"

namespace morvessa::win {

class TrayWatchNotifier final : public WatchNotifier {
 public:
  TrayWatchNotifier() = default;
  ~TrayWatchNotifier() override;

  TrayWatchNotifier(const TrayWatchNotifier&) = delete;
  TrayWatchNotifier& operator=(const TrayWatchNotifier&) = delete;

  // Adds the icon to the notification area. False, with a sentence for the
  // status label, when the notification area takes no icon.
  bool Connect(Text& problem) override;
  // Shows the balloon; nothing when Connect has not succeeded.
  void NotifyNewEntries(const Text& lot, const ProgressEntry& newest, std::size_t count) override;
  void SetClickHandler(std::function<void()> handler) override { onClick_ = std::move(handler); }

  // Takes the icon out of the notification area; Connect may add it again.
  void Remove();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool AddIcon();

  HWND window_ = nullptr;  // owned: receives the notification area's messages
  HICON icon_ = nullptr;   // owned when loaded from the program's resources
  bool added_ = false;
  UINT taskbarCreated_ = 0;
  std::function<void()> onClick_;
};

}  // namespace morvessa::win
