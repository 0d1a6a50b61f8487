/*
 * Builds the GBK texts of the watch window from timestamps, repair records and refusal reasons.
 * Times pass through one local-time helper, which yields empty text when the system cannot convert
 * them. List rows add an unseen count only for watched repairs. The two fixed status sentences are
 * built once, on first use, and returned by reference.
 */
#include "watch/watch_texts.h"

#include <ctime>
#include <string>

#include "textops/gbk.h"

namespace morvessa {
namespace {

// `at` (seconds since 1970) in local time as `format` (strftime); empty
// when the system cannot tell. Only the window thread formats these, so
// std::localtime's shared result is copied before anyone else could call it.
Text LocalTime(std::int64_t at, const char* format) {
  const std::time_t when = static_cast<std::time_t>(at);
  const std::tm* local = std::localtime(&when);
  if (local == nullptr) return {};
  char text[32];
  // strftime returns 0 when the result does not fit the 32 bytes, giving empty text; "%m-%d %H:%M"
  // needs 11 bytes.
  const std::size_t length = std::strftime(text, sizeof text, format, local);
  return Text(text, length);
}

}  // namespace

Text FetchedCaption(std::int64_t fetchedAt) {
  if (fetchedAt == 0) return {};
  return Gbk("更新于 ") + LocalTime(fetchedAt, "%m-%d %H:%M");
}

Text NextCheckCaption(std::int64_t at) { return Gbk("下次检查 ") + LocalTime(at, "%H:%M"); }

Text ShownRepairCaption(std::int64_t fetchedAt, std::optional<std::int64_t> nextCheckAt) {
  Text caption = FetchedCaption(fetchedAt);
  // When fetchedAt is 0 the fetched caption is empty, so the label then starts with this line
  // break.
  if (nextCheckAt) caption += "\n" + NextCheckCaption(*nextCheckAt);
  return caption;
}

Text RepairListText(const RepairHistory& repair) {
  const std::size_t unseen = UnseenCount(repair);
  // A watched repair with 2 unseen entries gives its LOT followed by "  ·  2条新进展".
  if (!repair.watched || unseen == 0) return repair.lot;
  return repair.lot + Gbk("  ·  ") + std::to_string(unseen) + Gbk("条新进展");
}

Text ForgetRepairQuestion(const Text& lot) { return Gbk("忘记 ") + lot + Gbk(" 及其查询记录？"); }

const Text& HistoryNotKeptStatus() {
  static const Text text = Gbk("无法保存查询记录，新的进展不会标出。");
  return text;
}

Text CheckProblemStatus(const Text& lot, const Text& sentence, bool shown) {
  if (shown) return sentence + Gbk("显示的进展可能不是最新的。");
  return lot + Gbk("：") + sentence;
}

Text WatchRefusalStatus(WatchRefusal refusal) {
  switch (refusal) {
    case WatchRefusal::None: return {};
    case WatchRefusal::Unknown: return Gbk("请先查询到这台维修的记录，再自动刷新。");
    case WatchRefusal::NoPhone: return Gbk("请先重新查询这台维修，再自动刷新。");
    // The count shown comes from kWatchStateLotLimit, so it matches the number of repairs the
    // state file keeps.
    case WatchRefusal::Limit: return Gbk("最多自动刷新") + std::to_string(kWatchStateLotLimit) + Gbk("台维修。");
  }
  // Reached only for a value outside the enumerators listed above.
  return {};
}

const Text& RepairNotKeptStatus() {
  static const Text text = Gbk("记住的维修都在自动刷新，这次查询没有记下。");
  return text;
}

}  // namespace morvessa
