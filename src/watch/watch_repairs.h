// The changes that queries, checks and the user's choices make to the
// remembered repairs of a WatchState. Pure: no file, no clock; the repair
// book (repair_book.h) applies them to the state file under its lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "page/page_content.h"
#include "watch/watch_state.h"

namespace morvessa {

RepairHistory* FindRepair(WatchState& state, const Text& lot);
const RepairHistory* FindRepair(const WatchState& state, const Text& lot);

// The entries found new by a check that the user has not looked at yet.
std::size_t UnseenCount(const RepairHistory& repair);
std::size_t WatchedCount(const WatchState& state);

// What the state knew of a repair before a query or check was recorded.
struct RecordedFind {
  bool kept = false;                        // the state now holds the repair
  std::optional<ProgressEntries> previous;  // its entries before; none on its first find
};

// A query of the user's found `content` for `lot` and `phone` at `now`: the
// repair takes the content, counts as checked and attempted at `now` and as
// the newest query; what the user now sees is no longer unseen. A repair
// new to the state takes the place of the oldest unwatched one when
// kWatchStateLotLimit are remembered, and is not kept when all of them are
// watched (watching is never ended behind the user's back), nor when its
// LOT, phone or a summary cell is too long to keep.
RecordedFind RecordQuery(WatchState& state, const Text& lot, const Text& phone, const PageContent& content,
                         std::int64_t now);

// A check begun by a watch found `content` for `lot` at `now`: the repair
// takes the content in its place in the list (a summary cell too long to
// keep leaves the summary as it was). Entries new since its previous check
// are unseen unless `seen` (the window shows this repair), and entries that
// were unseen stay so. Nothing when the repair is no longer remembered.
RecordedFind RecordCheckFound(WatchState& state, const Text& lot, const PageContent& content, std::int64_t now,
                              bool seen);

// The user looked at `lot`: none of its entries is unseen any more.
void MarkSeen(WatchState& state, const Text& lot);

// Why a repair cannot be watched.
enum class WatchRefusal {
  None,
  Unknown,  // not remembered: never found, or not kept
  NoPhone,  // remembered by an older version of the program, without its phone
  Limit,    // kWatchStateLotLimit repairs are watched already
};

// Watches `lot` or stops watching it; on a refusal nothing changes.
WatchRefusal SetWatched(WatchState& state, const Text& lot, bool watched);

// Drops `lot` and everything the state knew of it.
void ForgetRepair(WatchState& state, const Text& lot);

}  // namespace morvessa
