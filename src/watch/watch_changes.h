// What is new in a repair's progress since the previous check. An entry is
// its (date, text) pair; the entries of two checks are compared as
// multisets, so an entry that moved is not new, an entry that vanished marks
// nothing, and an entry that appears once more than before is new once.
#pragma once

#include <vector>

#include "query/repair_record.h"

namespace morvessa {

// One flag per entry of `current`, in its order: true for the entries that
// `previous` does not account for. Of equal entries, the first ones in
// `current` are matched with those of `previous`, so the ones marked new are
// the last of their kind on the page.
std::vector<bool> MarkNewEntries(const ProgressEntries& previous, const ProgressEntries& current);

// One flag per entry of the page `current`, true for the entries that are
// new since a check that the state file recorded as `recorded`: compared as
// the file keeps them (KeptEntries), and never new where the file would not
// keep them, so that a page beyond the file's limits does not report its
// oldest entries as new at every check.
std::vector<bool> MarkNewSinceCheck(const ProgressEntries& recorded, const ProgressEntries& current);

// The entries of `current` that MarkNewSinceCheck marks, in page order.
ProgressEntries NewEntries(const ProgressEntries& recorded, const ProgressEntries& current);

}  // namespace morvessa
