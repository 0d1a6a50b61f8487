#include "page/entry_reader.h"

#include <optional>

#include "page/entry_slices.h"
#include "page/folded_markup.h"
#include "textops/gbk_round_trip.h"

namespace morvessa {
namespace {

constexpr std::string_view kAfterDateCell = "</td>\r\n        <td>\r\n        \r\n ";
constexpr std::size_t kFirstLineEnd = kAfterDateCell.find('\n');
static_assert(kFirstLineEnd == 6);

// The full stop "。" in code page 936.
constexpr unsigned char kStopLead = 0xA1;
constexpr unsigned char kStopTrail = 0xA3;

unsigned char Byte(std::string_view text, std::size_t at) { return static_cast<unsigned char>(text[at]); }

constexpr FoldedMarkup<kAfterDateCell.size()> kAfterDateCellMarkup(kAfterDateCell);

// Whether `text` at `at` holds AfterDateCell, ASCII letters in either case.
bool AfterDateCellAt(std::string_view text, std::size_t at) {
  return text.size() - at >= kAfterDateCell.size() && kAfterDateCellMarkup.At(text.data() + at);
}

}  // namespace

std::string_view AfterDateCell() { return kAfterDateCell; }

bool EntryReader::RoundTrips(unsigned char lead, unsigned char trail) {
  const std::bitset<256>*& row = rows_[lead - 0x81];
  if (row == nullptr) row = &GbkRoundTripRow(lead);
  return (*row)[trail];
}

// Whether [begin, end) is plain: ASCII bytes other than CR and pairs that
// come back unchanged, the last pair ending at `end`.
bool EntryReader::IsPlain(std::string_view text, std::size_t begin, std::size_t end) {
  std::size_t at = begin;
  while (at < end) {
    const unsigned char c = Byte(text, at);
    if (c == '\r') return false;
    if (c < 0x80) {
      ++at;
    } else if (IsGbkPairLead(c) && at + 1 < end && RoundTrips(c, Byte(text, at + 1))) {
      at += 2;
    } else {
      return false;
    }
  }
  return true;
}

// Looks for the first full stop from `begin`, character by character, before
// the next LF; `end` is set just after it when found. A text with a CR
// before its full stop is not plain; one without a full stop before the LF
// has no stop whatever the engine makes of a CR.
EntryReader::ProgressText EntryReader::ReadProgressText(std::string_view text, std::size_t begin,
                                                      std::size_t& end) {
  bool carriageReturn = false;
  std::size_t at = begin;
  while (at < text.size()) {
    const unsigned char c = Byte(text, at);
    if (c < 0x80) {
      if (c == '\n') return ProgressText::NoStop;
      carriageReturn = carriageReturn || c == '\r';
      ++at;
      continue;
    }
    if (!IsGbkPairLead(c) || at + 1 >= text.size()) return ProgressText::NotPlain;
    const unsigned char trail = Byte(text, at + 1);
    at += 2;
    if (c == kStopLead && trail == kStopTrail) {
      if (carriageReturn) return ProgressText::NotPlain;
      end = at;
      return ProgressText::Ended;
    }
    if (!RoundTrips(c, trail)) return ProgressText::NotPlain;
  }
  return ProgressText::NoStop;
}

bool EntryReader::Read(std::string_view slice, std::vector<ProgressEntryView>& found) {
  const std::size_t openingSize = EntryOpening().size();
  std::size_t opening = FindEntryOpening(slice, 0);
  while (opening != std::string_view::npos) {
    const std::size_t dateBegin = opening + openingSize;
    const std::size_t lineEndAt = FindLineEnd(slice, dateBegin);
    std::size_t resume = opening + 1;  // where the search goes on after a failed match
    if (lineEndAt != std::string_view::npos) {
      const std::size_t dateEnd = lineEndAt - kFirstLineEnd;
      if (lineEndAt >= dateBegin + kFirstLineEnd && AfterDateCellAt(slice, dateEnd)) {
        if (!IsPlain(slice, dateBegin, dateEnd)) return false;
        const std::size_t progressBegin = dateEnd + kAfterDateCell.size();
        std::size_t progressEnd = 0;
        switch (ReadProgressText(slice, progressBegin, progressEnd)) {
          case ProgressText::NotPlain: return false;
          case ProgressText::NoStop: break;
          case ProgressText::Ended:
            found.emplace_back(slice.substr(dateBegin, dateEnd - dateBegin),
                               slice.substr(progressBegin, progressEnd - progressBegin));
            resume = progressEnd;
            break;
        }
      }
    }
    opening = FindEntryOpening(slice, resume);
  }
  return true;
}

}  // namespace morvessa
