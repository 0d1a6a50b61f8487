// The watching state kept between runs: the remembered repairs (for each its
// LOT, the phone digits typed with it, the summary cells and entries of its
// last successful check, when that check was, whether it is watched, and
// which entries were found new without the user having looked at them yet),
// the interval between checks, and when any process last asked the server.
// This file turns the state into the bytes of the state file and back, and
// owns the bounds that keep the file within what its reader accepts;
// watch_history.h reads and writes the file, watch_repairs.h changes the
// state.
//
// File format (GBK bytes, LF line ends, fields separated by one tab; in a
// field a backslash, tab, CR and LF are written \\, \t, \r and \n):
//   morvessa-watch-state<TAB>3
//   interval-minutes<TAB>MINUTES
//   last-request<TAB>SECONDS-SINCE-1970    the latest check of any process
//   repair<TAB>LOT<TAB>PHONE<TAB>S1<TAB>S2<TAB>S3<TAB>CHECKED<TAB>ATTEMPTED<TAB>WATCHED
//                                          one per LOT, oldest query first;
//                                          CHECKED: the last successful
//                                          check, ATTEMPTED: the last check
//                                          begun by any process (0: never);
//                                          WATCHED: 0 or 1
//   entry<TAB>DATE<TAB>PROGRESS            the entries of the repair above,
//   new<TAB>DATE<TAB>PROGRESS              in page order; "new": found new
//                                          by a check, not yet looked at
// Earlier versions, read and upgraded on the next write:
//   1: auto-refresh<TAB>0|1, interval-minutes, then per LOT
//      lot<TAB>LOT<TAB>SECONDS-SINCE-1970 and its entry lines
//   2: as 1, and one optional line after interval-minutes,
//      watch<TAB>LOT<TAB>PHONE<TAB>S1<TAB>S2<TAB>S3: the repair that
//      "自动刷新" watched when auto-refresh is 1
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "query/repair_record.h"
#include "textops/text.h"

namespace morvessa {

// The state file remembers this many repairs; all of them may be watched.
inline constexpr std::size_t kWatchStateLotLimit = 20;
// The version this program writes; it reads this one and the two before.
inline constexpr int kWatchStateVersion = 3;
inline constexpr int kOldestWatchStateVersion = 1;
inline constexpr int kDefaultWatchIntervalMinutes = 30;

// What the file keeps of a repair, so that one huge or hostile answer cannot
// grow it beyond what the reader takes (and so lose the history of every
// other repair): the last kWatchLotEntryLimit entries of the page, fewer
// when their lines would take more than kWatchLotByteLimit bytes with the
// repair's own line; each entry as the first kWatchFieldByteLimit bytes of
// its date and text together (whole characters). Entries are compared as
// they are kept. A LOT, phone or summary cell longer than
// kWatchFieldByteLimit is not kept at all: such inputs are no real repair's.
inline constexpr std::size_t kWatchLotEntryLimit = 1000;
inline constexpr std::size_t kWatchLotByteLimit = 256 * 1024;
inline constexpr std::size_t kWatchFieldByteLimit = 2 * 1024;
// The largest state file the writer can make, and so the largest the reader
// accepts: the lines before the first repair, then the repairs at their
// limit.
inline constexpr std::size_t kWatchStateHeadByteLimit = 64 * 1024;
inline constexpr std::size_t kWatchStateByteLimit =
    kWatchStateHeadByteLimit + kWatchStateLotLimit * kWatchLotByteLimit;

struct RepairHistory {
  Text lot;
  Text phone;                   // as typed with the LOT; empty when not known
  std::array<Text, 3> summary;  // the summary cells of the last successful check
  std::int64_t checkedAt = 0;   // the last successful check, seconds since 1970 UTC; 0: none
  std::int64_t attemptedAt = 0; // the last check any process began; 0: none
  bool watched = false;
  ProgressEntries entries;      // as kept (KeptEntries), in page order
  std::vector<bool> unseen;     // one per entry: found new by a check, not yet looked at

  friend bool operator==(const RepairHistory&, const RepairHistory&) = default;
};

struct WatchState {
  int intervalMinutes = kDefaultWatchIntervalMinutes;
  std::int64_t lastRequestAt = 0;      // the latest check of any process; 0: none
  std::vector<RepairHistory> repairs;  // oldest query first, one per LOT

  friend bool operator==(const WatchState&, const WatchState&) = default;
};

enum class WatchStateParse {
  Ok,
  OtherVersion,  // a state file of another version of the program
  Corrupt,       // not a state file, or damaged
};

// True when `field` may be kept (see kWatchFieldByteLimit).
bool FitsWatchField(std::string_view field);

// The file's bytes, at most kWatchStateByteLimit of them: the last
// kWatchStateLotLimit repairs, each within its limits (KeptEntries); a
// repair with a field beyond kWatchFieldByteLimit is left out.
std::string FormatWatchState(const WatchState& state);

// Reads `bytes` of this version or an earlier one; `state` is only filled on
// Ok, and `version` (when given) then receives the version read. From
// version 2 the watched repair keeps its phone and summary and is watched
// when auto-refresh was on; repairs of version 1 have neither.
WatchStateParse ParseWatchState(std::string_view bytes, WatchState& state, int* version = nullptr);

// The entries of a page as the file keeps them (see kWatchLotEntryLimit):
// the last ones, each cut to its first kWatchFieldByteLimit bytes. When
// given, `firstKept` receives the index in `entries` of the first one kept.
ProgressEntries KeptEntries(const ProgressEntries& entries, std::size_t* firstKept = nullptr);

}  // namespace morvessa
