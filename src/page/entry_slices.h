// Where the progress entries of a result page can be, found on the page's GBK
// bytes alone, so that the regular-expression engine only reads those parts.
//
// Without it, the engine would read the whole page converted to UTF-16: for a
// large page, twice the page's size of memory more and several times the
// time, growing faster than the page.
//
// Every match of the progress pattern starts with the date cell's opening
// (EntryOpening: eight blanks and the cell's opening tag; ASCII letter case
// ignored, as the pattern ignores it) and ends before the fourth LF from
// there: "." stops at LF, and the pattern holds three CR LF line ends before
// its last group. So every match lies in a slice that runs from an opening to
// just after the fourth LF (or to the page end). Slices that overlap or touch
// are merged; what remains are disjoint pieces of the page, in page order.
//
// Joined end to end, the slices give a text in which the pattern finds
// exactly the matches it finds in the whole page: each slice ends with the
// page's own LF, which no match crosses and no opening contains, and every
// opening of the page starts a slice that holds all it can match.
//
// That holds when the engine sees the bytes of an opening and of a line end
// as the characters they are. A GBK lead byte (81..FE) right before a blank
// or an LF, with no trail byte of its own, leaves that open: some converters
// read the pair as one (broken) character. The slicer gives up on such a page
// (PageFits turns false), and the caller scans the whole page instead.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace morvessa {

// The opening of a progress entry's date cell, as the progress pattern
// begins: eight blanks and '<td width="20%" align="center">'.
std::string_view EntryOpening();

// Byte offset of the first EntryOpening at or after `from`, ASCII letter case
// ignored; std::string_view::npos when there is none.
std::size_t FindEntryOpening(std::string_view page, std::size_t from);

// A piece of the page: bytes [begin, end). `end` is just after an LF, or the
// page's size.
struct PageSlice {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Walks a page's slices from first to last. The page must outlive the
// object. The walk over the whole page is linear, however the openings and
// lines are laid out: no line is searched twice.
class EntrySlices {
 public:
  explicit EntrySlices(std::string_view page) : page_(page) {}

  // The next slice, or std::nullopt when there are no more or the page does
  // not fit (then PageFits() is false).
  std::optional<PageSlice> Next();

  // False once a slice boundary turned out to follow a lone lead byte: the
  // slices given so far may then be wrong, and the whole page must be read.
  bool PageFits() const { return fits_; }

 private:
  // Offset just after the fourth line end counted from the line holding
  // `opening`, or the page size; std::nullopt when a line end follows a lone
  // lead byte.
  std::optional<std::size_t> SliceEnd(std::size_t opening);

  std::string_view page_;
  std::size_t nextOpening_ = 0;  // where the search for the next opening goes on
  bool fits_ = true;
  // Line ends already found, oldest first: offsets of LF bytes, all checked.
  // Openings that share lines share these.
  std::size_t lineEnds_[4] = {};
  std::size_t lineEndCount_ = 0;
  std::size_t lineEndSearchFrom_ = 0;  // the next LF search starts here
};

}  // namespace morvessa
