// The texts that watching shows in a window: the label of when the shown
// data was fetched and when it is checked next, the rows of the list of
// remembered repairs, and the status label's sentences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "watch/watch_repairs.h"
#include "textops/text.h"

namespace morvessa {

// "更新于 MM-dd HH:mm": the shown data was fetched at `fetchedAt` (seconds
// since 1970, in local time); empty when it never was (0).
Text FetchedCaption(std::int64_t fetchedAt);

// "下次检查 HH:mm": the next check is expected at `at` (local time).
Text NextCheckCaption(std::int64_t at);

// The label of the shown repair: FetchedCaption, and while it is watched
// NextCheckCaption on a second line.
Text ShownRepairCaption(std::int64_t fetchedAt, std::optional<std::int64_t> nextCheckAt);

// A row of the list of remembered repairs: its LOT, and for a watched
// repair with entries the user has not looked at yet, two blanks, "·", two
// blanks and "N条新进展" ("R2611020137  ·  2条新进展"). A repair that is not
// watched shows only its LOT: its unseen entries come from checks made
// while it was, and are shown when it is chosen.
Text RepairListText(const RepairHistory& repair);

// The question before a remembered repair is forgotten, naming its LOT:
// "忘记 R2611020137 及其查询记录？".
Text ForgetRepairQuestion(const Text& lot);

// The status label when the state file cannot be kept.
const Text& HistoryNotKeptStatus();

// The status label when a check of `lot` got no usable answer (`sentence`
// says why) or the server said it has no such record: what is shown stays,
// and may be out of date. `shown`: the window shows that repair.
Text CheckProblemStatus(const Text& lot, const Text& sentence, bool shown);

// The status label when the shown repair cannot be watched.
Text WatchRefusalStatus(WatchRefusal refusal);

// The status label when a query's repair is not remembered because every
// remembered repair is watched.
const Text& RepairNotKeptStatus();

}  // namespace morvessa
