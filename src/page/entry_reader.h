// Reading progress entries straight from a slice's GBK bytes, without the
// regular-expression engine, where the slice's texts allow it.
//
// The progress pattern is EntryOpening(), group 1 "(.*?)", AfterDateCell(),
// group 2 "(.*?\。)" and "<*?", ASCII letter case ignored, "." matching all
// but LF. Read on bytes, that is:
//  - group 1 cannot hold an LF, and AfterDateCell() holds its first LF
//    after six bytes, so group 1 ends six bytes before the first LF after the
//    opening, and the pattern matches there or nowhere;
//  - group 2 is the shortest run of characters up to and including the first
//    "。" (A1 A3 as one character) before the next LF;
//  - a failed match resumes the search at the next opening, a match at the
//    first opening after its end.
// The engine reads the same text converted to UTF-16 and gives its groups
// back converted to GBK. Both readings agree whenever each character in the
// texts read is ASCII or a double-byte character that comes back unchanged
// from UTF-16 (textops/gbk_round_trip.h), and no CR comes before the end of
// a match: engines differ on whether "." matches CR (Wine's stops at it).
// Where a text is not plain like that (a CR, a single high byte, an
// undefined pair, a lone lead byte), the reader gives up on the slice and
// the engine reads it.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <string_view>
#include <vector>

#include "page/progress_entries.h"

namespace morvessa {

// The markup the progress pattern requires between the date and the
// progress text: the date cell's closing tag, the progress cell's opening
// tag and a blank line, with CR LF line ends, then one blank.
std::string_view AfterDateCell();

// Reads slices one after another; keeps what it learnt of the code page
// between them. One reader per thread.
class EntryReader {
 public:
  // Appends to `found` the two groups of every match of the progress
  // pattern in `slice`, as views into it, in order, and returns true; or
  // returns false when a text it must read is not plain (see above), leaving
  // `found` with an unspecified tail. `slice`
  // is a slice of app/entry_slices.h: it starts at an opening that follows
  // no lone lead byte, and it holds every match that starts in it.
  bool Read(std::string_view slice, std::vector<ProgressEntryView>& found);

 private:
  enum class ProgressText { Ended, NoStop, NotPlain };

  bool IsPlain(std::string_view text, std::size_t begin, std::size_t end);
  ProgressText ReadProgressText(std::string_view text, std::size_t begin, std::size_t& end);
  bool RoundTrips(unsigned char lead, unsigned char trail);

  // The code page's answers for the lead bytes met so far.
  std::array<const std::bitset<256>*, 0xFE - 0x81 + 1> rows_{};
};

}  // namespace morvessa
