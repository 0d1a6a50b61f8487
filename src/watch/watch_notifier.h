// Tells the user, outside the window, that a watched repair has a new
// progress entry. One implementation per platform (the freedesktop
// notification service on Linux, the notification area on Windows); the
// window calls it once per periodic check that found something new.
#pragma once

#include <functional>
#include <cstddef>
#include <string>

#include "query/repair_record.h"
#include "textops/text.h"

namespace morvessa {

class WatchNotifier {
 public:
  virtual ~WatchNotifier() = default;

  // Makes the connection to the notification service; called when watching
  // is first switched on, not at start-up. False with a sentence for the
  // status label in `problem` when no service answers.
  virtual bool Connect(Text& problem) = 0;

  // Says that `lot` has `count` new entries, the newest of them `newest`.
  // Returns at once; a notification that cannot be shown is dropped.
  virtual void NotifyNewEntries(const Text& lot, const ProgressEntry& newest, std::size_t count) = 0;

  // What clicking a notification does (the window comes to the front).
  virtual void SetClickHandler(std::function<void()> handler) = 0;
};

// The notification's title: "LOT 有新进展", or "LOT 有 N 条新进展" when
// more than one entry is new.
Text NotificationTitle(const Text& lot, std::size_t count);
// The notification's text: the newest entry's date, two spaces, its text.
Text NotificationBody(const ProgressEntry& newest);

}  // namespace morvessa
