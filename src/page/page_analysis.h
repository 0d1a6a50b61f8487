// Reading a result page: the three summary cells and the progress entries.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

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
// The entries are found on the parts of the page that can hold one
// (app/entry_slices.h), read straight from their bytes where their texts
// allow (app/entry_reader.h), and are those the pattern finds in the whole
// page. A page of 1 MB or more is read in two halves on two threads.
PageContent AnalysePage(const Text& page);

// The same for a page the caller hands over. The entries keep the page and
// the places of their texts in it, where they lie in it, instead of copies
// of the texts: for a big page, copying them would take more time than
// finding them.
PageContent AnalysePage(Text&& page);

// The entries as ProgressPattern finds them running over the whole page:
// what AnalysePage falls back to for a page its pre-filter does not fit.
ProgressEntries WholePageEntries(const Text& page);

}  // namespace morvessa
