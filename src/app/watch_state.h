// The watching state kept between runs: for each recently checked LOT the
// entries seen at its last successful check and the time of that check,
// plus the window's "自动刷新" choice and interval. This file turns the state
// into the bytes of the state file and back; watch_history.h reads and writes
// the file.
//
// File format (GBK bytes, LF line ends, fields separated by one tab; in a
// field a backslash, tab, CR and LF are written \\, \t, \r and \n):
//   morvessa-watch-state<TAB>1
//   auto-refresh<TAB>0 or 1
//   interval-minutes<TAB>MINUTES
//   lot<TAB>LOT<TAB>SECONDS-SINCE-1970     one per LOT, oldest check first
//   entry<TAB>DATE<TAB>PROGRESS            the entries of the LOT above, in
//                                          page order
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/repair_record.h"
#include "textops/text.h"

namespace morvessa {

// The state file keeps the LOTs of this many latest checks; older ones go.
inline constexpr std::size_t kWatchStateLotLimit = 20;
// The version this program writes and the only one it reads.
inline constexpr int kWatchStateVersion = 1;
inline constexpr int kDefaultWatchIntervalMinutes = 30;

struct LotHistory {
  Text lot;
  std::int64_t checkedAt = 0;  // seconds since 1970-01-01 UTC
  ProgressEntries entries;

  friend bool operator==(const LotHistory&, const LotHistory&) = default;
};

struct WatchState {
  bool autoRefresh = false;
  int intervalMinutes = kDefaultWatchIntervalMinutes;
  std::vector<LotHistory> lots;  // oldest check first, one per LOT

  friend bool operator==(const WatchState&, const WatchState&) = default;
};

enum class WatchStateParse {
  Ok,
  OtherVersion,  // a state file of another version of the program
  Corrupt,       // not a state file, or damaged
};

std::string FormatWatchState(const WatchState& state);

// Reads `bytes`; `state` is only filled on Ok.
WatchStateParse ParseWatchState(std::string_view bytes, WatchState& state);

// The history of `lot`, or null when the state has none.
const LotHistory* FindLotHistory(const WatchState& state, const Text& lot);

// Puts `history` in place of what the state had for its LOT, as the latest
// check, and drops the oldest LOTs beyond kWatchStateLotLimit.
void RecordLotHistory(WatchState& state, LotHistory history);

}  // namespace morvessa
