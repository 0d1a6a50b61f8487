#include "page/entry_slices.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define MORVESSA_ENTRY_SLICES_SSE2 1
#endif

#include "page/folded_markup.h"
#include "textops/gbk_round_trip.h"

namespace morvessa {
namespace {

// In lower case; the search folds the page's ASCII letters to match.
constexpr std::string_view kOpening = "        <td width=\"20%\" align=\"center\">";

// Two bytes of the opening that are not letters (so case does not change
// them) and rare in other markup: the search looks for the pair at their
// distance first and compares the whole opening only where both sit.
constexpr std::size_t kFirstKey = kOpening.find('<');
constexpr std::size_t kSecondKey = kOpening.find('%');
static_assert(kFirstKey < kSecondKey && kSecondKey != std::string_view::npos);

unsigned char Byte(std::string_view text, std::size_t at) { return static_cast<unsigned char>(text[at]); }

constexpr FoldedMarkup<kOpening.size()> kOpeningMarkup(kOpening);

// Whether the opening starts at `at` (which leaves room for it).
bool OpeningAt(std::string_view page, std::size_t at) { return kOpeningMarkup.At(page.data() + at); }

// Whether the byte before `at` is a GBK lead byte without its trail byte.
// Any byte outside 81..FE ends a character (it is a single-byte character or
// a trail byte), so the characters after it are counted from there: a run of
// bytes 81..FE pairs up, and an odd run leaves its last byte alone.
bool FollowsLoneLeadByte(std::string_view page, std::size_t at) {
  std::size_t run = 0;
  while (at > run && IsGbkPairLead(Byte(page, at - run - 1))) ++run;
  return run % 2 == 1;
}

}  // namespace

std::string_view EntryOpening() { return kOpening; }

std::size_t FindEntryOpening(std::string_view page, std::size_t from) {
  if (page.size() < kOpening.size()) return std::string_view::npos;
  const std::size_t last = page.size() - kOpening.size();  // the last place an opening can start
  std::size_t at = from;
#if defined(MORVESSA_ENTRY_SLICES_SSE2)
  // Sixteen places at a time: where the first key byte and the second, at
  // their distance in the opening, both sit. The loads stay inside the page
  // because kSecondKey + 16 <= kOpening.size().
  static_assert(kSecondKey + 16 <= kOpening.size());
  const __m128i firstKey = _mm_set1_epi8(kOpening[kFirstKey]);
  const __m128i secondKey = _mm_set1_epi8(kOpening[kSecondKey]);
  const char* data = page.data();
  while (at + 16 <= last + 1) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + kFirstKey));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + kSecondKey));
    auto hits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(first, firstKey), _mm_cmpeq_epi8(second, secondKey))));
    while (hits != 0) {
      const auto bit = static_cast<std::size_t>(__builtin_ctz(hits));
      if (OpeningAt(page, at + bit)) return at + bit;
      hits &= hits - 1;
    }
    at += 16;
  }
#endif
  // The rest (or everything, without SSE2): jump from one second key byte to
  // the next.
  while (at <= last) {
    const void* key = std::memchr(page.data() + at + kSecondKey, kOpening[kSecondKey], last - at + 1);
    if (key == nullptr) return std::string_view::npos;
    at = static_cast<std::size_t>(static_cast<const char*>(key) - page.data()) - kSecondKey;
    if (OpeningAt(page, at)) return at;
    ++at;
  }
  return std::string_view::npos;
}

std::size_t FindLineEnd(std::string_view page, std::size_t from) {
  std::size_t at = from;
#if defined(MORVESSA_ENTRY_SLICES_SSE2)
  const __m128i lineFeed = _mm_set1_epi8('\n');
  while (at + 16 <= page.size()) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(page.data() + at));
    const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeed));
    if (hits != 0) return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
    at += 16;
  }
#endif
  for (; at < page.size(); ++at) {
    if (page[at] == '\n') return at;
  }
  return std::string_view::npos;
}

std::size_t SafeCut(std::string_view page, std::size_t from) {
  // The last four line ends found, oldest first.
  std::size_t lineEnds[4] = {};
  std::size_t count = 0;
  std::size_t at = from;
  while (at < page.size()) {
    const std::size_t lineEnd = FindLineEnd(page, at);
    if (lineEnd == std::string_view::npos) break;
    if (count == 4) {
      std::copy(lineEnds + 1, lineEnds + 4, lineEnds);
      count = 3;
    }
    lineEnds[count++] = lineEnd;
    // An opening holds no LF, so one in the three lines lies before their
    // last LF.
    if (count == 4 && FindEntryOpening(page.substr(0, lineEnd), lineEnds[0] + 1) == std::string_view::npos) {
      return lineEnd + 1;
    }
    at = lineEnd + 1;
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
