#include "page/entry_slices.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage/gbk_characters.h"

namespace morvessa {
namespace {

// In lower case; the search folds the page's ASCII letters to match.
constexpr std::string_view kOpening = "        <td width=\"20%\" align=\"center\">";

// A byte of the opening that is no letter (so case does not change it) and
// rare in other markup: the search jumps from one to the next with memchr
// and compares the whole opening around it.
constexpr char kKey = '%';
constexpr std::size_t kKeyOffset = kOpening.find(kKey);
static_assert(kKeyOffset != std::string_view::npos);

// For each byte of the opening, 0x20 where it is a letter: OR-ed into the
// page's byte, it turns an upper-case letter into its lower-case one, and no
// other byte into a letter.
struct OpeningFold {
  unsigned char bits[kOpening.size()] = {};
};
constexpr OpeningFold MakeOpeningFold() {
  OpeningFold fold;
  for (std::size_t i = 0; i < kOpening.size(); ++i) fold.bits[i] = kOpening[i] >= 'a' && kOpening[i] <= 'z' ? 0x20 : 0;
  return fold;
}
constexpr OpeningFold kOpeningFold = MakeOpeningFold();

// Whether the opening starts at `at` (which leaves room for it), ASCII
// letters in either case. Nearly every place asked about holds one, so all
// its bytes are compared without a branch: the first 32 in a loop of a fixed
// length that the compiler turns into vector instructions, then the rest.
bool OpeningAt(std::string_view page, std::size_t at) {
  constexpr std::size_t kWhole = kOpening.size() / 16 * 16;
  const auto differs = [&](std::size_t i) {
    return static_cast<unsigned char>((static_cast<unsigned char>(page[at + i]) | kOpeningFold.bits[i]) ^
                                      static_cast<unsigned char>(kOpening[i]));
  };
  unsigned char any = 0;
  for (std::size_t i = 0; i < kWhole; ++i) any |= differs(i);
  for (std::size_t i = kWhole; i < kOpening.size(); ++i) any |= differs(i);
  return any == 0;
}

// Byte offset of the first LF at or after `from`, or npos.
std::size_t FindLineEnd(std::string_view page, std::size_t from) {
  if (from >= page.size()) return std::string_view::npos;
  const void* lineEnd = std::memchr(page.data() + from, '\n', page.size() - from);
  return lineEnd == nullptr ? std::string_view::npos
                            : static_cast<std::size_t>(static_cast<const char*>(lineEnd) - page.data());
}

// Whether the byte before `at` is a GBK lead byte without its trail byte,
// counting the page's characters from its start.
bool FollowsLoneLeadByte(std::string_view page, std::size_t at) {
  return !platform::StartsCharacterAt(page, 0, at, platform::IsGbkLeadByte);
}

}  // namespace

std::string_view EntryOpening() { return kOpening; }

std::size_t FindEntryOpening(std::string_view page, std::size_t from) {
  if (page.size() < kOpening.size()) return std::string_view::npos;
  const std::size_t last = page.size() - kOpening.size();  // the last place an opening can start
  std::size_t at = from;
  while (at <= last) {
    const void* key = std::memchr(page.data() + at + kKeyOffset, kKey, last - at + 1);
    if (key == nullptr) return std::string_view::npos;
    at = static_cast<std::size_t>(static_cast<const char*>(key) - page.data()) - kKeyOffset;
    if (OpeningAt(page, at)) return at;
    ++at;
  }
  return std::string_view::npos;
}

std::optional<std::size_t> EntrySlices::SliceEnd(std::size_t opening) {
  // Forget the line ends before this opening's line; find the missing ones.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < lineEndCount_; ++i) {
    if (lineEnds_[i] >= opening) lineEnds_[kept++] = lineEnds_[i];
  }
  lineEndCount_ = kept;
  lineEndSearchFrom_ = std::max(lineEndSearchFrom_, opening);
  while (lineEndCount_ < 4 && lineEndSearchFrom_ < page_.size()) {
    const std::size_t lineEnd = FindLineEnd(page_, lineEndSearchFrom_);
    if (lineEnd == std::string_view::npos) {
      lineEndSearchFrom_ = page_.size();
      break;
    }
    if (FollowsLoneLeadByte(page_, lineEnd)) return std::nullopt;
    lineEnds_[lineEndCount_++] = lineEnd;
    lineEndSearchFrom_ = lineEnd + 1;
  }
  return lineEndCount_ == 4 ? lineEnds_[3] + 1 : page_.size();
}

std::optional<PageSlice> EntrySlices::Next() {
  if (!fits_ || nextOpening_ == std::string_view::npos) return std::nullopt;
  PageSlice slice;
  std::size_t opening = FindEntryOpening(page_, nextOpening_);
  bool first = true;
  // Take the opening, then every further one that starts inside the slice
  // or right at its end, widening the slice to cover them.
  while (opening != std::string_view::npos && (first || opening <= slice.end)) {
    if (FollowsLoneLeadByte(page_, opening)) {
      fits_ = false;
      return std::nullopt;
    }
    const auto end = SliceEnd(opening);
    if (!end) {
      fits_ = false;
      return std::nullopt;
    }
    if (first) slice.begin = opening;
    slice.end = std::max(slice.end, *end);
    first = false;
    opening = FindEntryOpening(page_, opening + 1);
  }
  nextOpening_ = opening;
  if (first) return std::nullopt;
  return slice;
}

}  // namespace morvessa
