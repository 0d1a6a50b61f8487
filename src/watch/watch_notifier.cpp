/*
 * Builds a notification's title, with the count only when more than one entry is new, and its
 * body.
 */
#include "watch/watch_notifier.h"

#include <string>

#include "textops/gbk.h"

namespace morvessa {

Text NotificationTitle(const Text& lot, std::size_t count) {
  if (count > 1) return lot + Gbk(" 有 ") + std::to_string(count) + Gbk(" 条新进展");
  return lot + Gbk(" 有新进展");
}

Text NotificationBody(const ProgressEntry& newest) { return newest.date + "  " + newest.progress; }

}  // namespace morvessa
