// The watching state kept between runs: for each recently checked LOT the
// entries seen at its last successful check and the time of that check,
// the window's "自动刷新" choice and interval, and the repair it watches.
// This file turns the state into the bytes of the state file and back, and
// owns the bounds that keep the file within what its reader accepts;
// watch_history.h reads and writes the file.
//
// File format (GBK bytes, LF line ends, fields separated by one tab; in a
// field a backslash, tab, CR and LF are written \\, \t, \r and \n):
//   morvessa-watch-state<TAB>VERSION       2 (version 1 lacks the watch line)
//   auto-refresh<TAB>0 or 1
//   interval-minutes<TAB>MINUTES
//   watch<TAB>LOT<TAB>PHONE<TAB>S1<TAB>S2<TAB>S3
//                                          the last successful query of the
//                                          window and its summary; optional
//   lot<TAB>LOT<TAB>SECONDS-SINCE-1970     one per LOT, oldest check first
//   entry<TAB>DATE<TAB>PROGRESS            the entries of the LOT above, in
//                                          page order
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/repair_record.h"
#include "textops/text.h"

namespace morvessa {

// The state file keeps the LOTs of this many latest checks; older ones go.
inline constexpr std::size_t kWatchStateLotLimit = 20;
// The version this program writes; it reads this one and the one before.
inline constexpr int kWatchStateVersion = 2;
inline constexpr int kDefaultWatchIntervalMinutes = 30;

// What the file keeps of a LOT's check, so that one huge or hostile answer
// cannot grow it beyond what the reader takes (and so lose the history of
// every other repair): the last kWatchLotEntryLimit entries of the page,
// fewer when their lines would take more than kWatchLotByteLimit bytes with
// the LOT's own line; each entry as the first kWatchFieldByteLimit bytes of
// its date and text together (whole characters). Entries are compared as
// they are kept. A LOT, phone or summary cell longer than
// kWatchFieldByteLimit is not kept at all: such inputs are no real repair's.
inline constexpr std::size_t kWatchLotEntryLimit = 1000;
inline constexpr std::size_t kWatchLotByteLimit = 256 * 1024;
inline constexpr std::size_t kWatchFieldByteLimit = 2 * 1024;
// The largest state file the writer can make, and so the largest the reader
// accepts: the lines before the first LOT, then the LOTs at their limit.
inline constexpr std::size_t kWatchStateHeadByteLimit = 64 * 1024;
inline constexpr std::size_t kWatchStateByteLimit =
    kWatchStateHeadByteLimit + kWatchStateLotLimit * kWatchLotByteLimit;

struct LotHistory {
  Text lot;
  std::int64_t checkedAt = 0;  // seconds since 1970-01-01 UTC
  ProgressEntries entries;

  friend bool operator==(const LotHistory&, const LotHistory&) = default;
};

// The repair that 自动刷新 watches: the LOT and phone of the window's last
// successful query, and the summary cells its latest check showed.
struct WatchTarget {
  Text lot;
  Text phone;
  std::array<Text, 3> summary;

  friend bool operator==(const WatchTarget&, const WatchTarget&) = default;
};

struct WatchState {
  bool autoRefresh = false;
  int intervalMinutes = kDefaultWatchIntervalMinutes;
  std::optional<WatchTarget> target;
  std::vector<LotHistory> lots;  // oldest check first, one per LOT

  friend bool operator==(const WatchState&, const WatchState&) = default;
};

enum class WatchStateParse {
  Ok,
  OtherVersion,  // a state file of another version of the program
  Corrupt,       // not a state file, or damaged
};

// The file's bytes, at most kWatchStateByteLimit of them: every LOT is
// written within its limits (KeptEntries) and a target with a field beyond
// kWatchFieldByteLimit is left out.
std::string FormatWatchState(const WatchState& state);

// Reads `bytes`, of this version or the one before; `state` is only filled
// on Ok.
WatchStateParse ParseWatchState(std::string_view bytes, WatchState& state);

// The entries of a page as the file keeps them (see kWatchLotEntryLimit):
// the last ones, each cut to its first kWatchFieldByteLimit bytes. When
// given, `firstKept` receives the index in `entries` of the first one kept.
ProgressEntries KeptEntries(const ProgressEntries& entries, std::size_t* firstKept = nullptr);

// The history of `lot`, or null when the state has none.
const LotHistory* FindLotHistory(const WatchState& state, const Text& lot);

// Puts `history`, with its KeptEntries, in place of what the state had for
// its LOT, as the latest check, and drops the oldest LOTs beyond
// kWatchStateLotLimit. A LOT longer than kWatchFieldByteLimit is not kept.
void RecordLotHistory(WatchState& state, LotHistory history);

}  // namespace morvessa
