// Reading a result page: the three summary cells and the progress entries.
#pragma once

#include "page/page_content.h"
#include "textops/text.h"

namespace morvessa {

// The regular expression that finds one progress entry: group 1 is the date,
// group 2 the progress text up to and including the first "。".
const Text& ProgressPattern();

// The summary cells (each searched from the start of the page, ASCII case
// ignored; empty when its markers are missing) and every match of
// ProgressPattern (case ignored, multiline), in page order. No entries when
// no regular-expression engine could be made.
//
// The pattern runs over the parts of the page that can hold an entry
// (page/entry_slices.h), and finds there the entries it finds in the whole
// page.
PageContent AnalysePage(const Text& page);

// The entries as ProgressPattern finds them running over the whole page:
// what AnalysePage falls back to for a page its pre-filter does not fit.
ProgressEntries WholePageEntries(const Text& page);

}  // namespace morvessa
