/*
 * Turns a WatchState into a line-based text and back: a header with the version, the interval and
 * last-request lines, then each repair's line followed by one entry or new line per kept entry,
 * fields split by tabs and escaped. Format applies the size limits: it writes only the last
 * kWatchStateLotLimit repairs, skips repairs whose fields are too long, and cuts each repair's
 * entries with KeptEntries so its lines fit kWatchLotByteLimit. Parse reads into a local state and
 * copies it to the caller only on success. It also reads older versions, folding their
 * auto-refresh, watch and lot lines into repairs.
 */
#include "watch/watch_state.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

namespace morvessa {
namespace {

constexpr std::string_view kHeader = "morvessa-watch-state";

std::string Escape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (const char c : field) {
    switch (c) {
      // The backslash is doubled as well, so every backslash in the output starts a two-byte
      // escape and Unescape can undo it without doubt.
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

// False when `field` holds an escape this format does not write.
bool Unescape(std::string_view field, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    // A backslash at the end of the field has nothing to escape and is refused.
    if (++i == field.size()) return false;
    switch (field[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      default: return false;
    }
  }
  return true;
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    // A line with no tab is one field; "a\t" gives "a" and an empty field, so a trailing tab
    // counts toward the field number checks.
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// The bytes Escape makes of `field`.
std::size_t EscapedSize(std::string_view field) {
  std::size_t size = field.size();
  // Each of the four escaped bytes becomes two, so it adds one byte.
  for (const char c : field) size += (c == '\\' || c == '\t' || c == '\r' || c == '\n') ? 1 : 0;
  return size;
}

// The longest line of each kind that the limits allow: every field at
// kWatchFieldByteLimit, every byte of it escaped.
constexpr std::size_t kLongestField = 2 * kWatchFieldByteLimit;
// digits10 of int64 is 18, so this is 20: a sign and the 19 digits of the largest value.
constexpr std::size_t kLongestCount = std::numeric_limits<std::int64_t>::digits10 + 2;  // sign and digits
// "repair\t" is 7 bytes; the LOT, the phone and three summary cells each take a field and a tab,
// the two times each a count and a tab, and the flag and newline 2.
constexpr std::size_t kLongestRepairLine = 7 + 5 * (kLongestField + 1) + 2 * (kLongestCount + 1) + 2;
// 17 is "interval-minutes\t" and 13 is "last-request\t"; each head line ends with a count and a
// newline.
constexpr std::size_t kLongestHead =
    kHeader.size() + 1 + kLongestCount + 1 + 17 + kLongestCount + 1 + 13 + kLongestCount + 1;
static_assert(kLongestHead <= kWatchStateHeadByteLimit, "the head lines must fit their share of the file");
// What the entry lines of one repair may take beside its own line.
constexpr std::size_t kEntryLinesByteLimit = kWatchLotByteLimit - kLongestRepairLine;

// The entry as it is kept: its first kWatchFieldByteLimit bytes, date first.
ProgressEntryView KeptEntry(ProgressEntryView entry) {
  const std::string_view date = WholeCharactersPrefix(entry.date, kWatchFieldByteLimit);
  // The date is cut first, and the progress gets what is left of one field's bytes, so the two
  // together never pass kWatchFieldByteLimit.
  return {date, WholeCharactersPrefix(entry.progress, kWatchFieldByteLimit - date.size())};
}

// An entry line's bytes, counted for the longer of its two kinds ("entry").
std::size_t EntryLineBytes(ProgressEntryView entry) {
  // 6 is "entry\t"; a "new\t" line is two bytes shorter, so the count is never too small.
  return 6 + EscapedSize(entry.date) + 1 + EscapedSize(entry.progress) + 1;
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be read: "12x" fails because end stops before the x.
  return error == std::errc() && end == text.data() + text.size();
}

bool FitsRepair(const RepairHistory& repair) {
  // Sizes are checked on the unescaped bytes; a repair that fails is left out of the file, not
  // cut.
  return FitsWatchField(repair.lot) && FitsWatchField(repair.phone) &&
         std::all_of(repair.summary.begin(), repair.summary.end(), FitsWatchField);
}

RepairHistory* FindIn(std::vector<RepairHistory>& repairs, const Text& lot) {
  const auto found =
      std::find_if(repairs.begin(), repairs.end(), [&lot](const RepairHistory& repair) { return repair.lot == lot; });
  // The pointer goes into the vector and becomes invalid on the next push_back.
  return found == repairs.end() ? nullptr : &*found;
}

// What a file of version 1 or 2 says beside its LOTs.
struct EarlierHead {
  bool autoRefresh = false;
  std::optional<RepairHistory> watched;  // version 2's watch line: LOT, phone and summary
};

// Folds an earlier version's head into its repairs: the repair of the watch
// line gets its phone and summary, and is watched when auto-refresh was on.
void UpgradeEarlierHead(EarlierHead& head, WatchState& state) {
  // An auto-refresh line without a watch line changes nothing.
  if (!head.watched) return;
  RepairHistory* repair = FindIn(state.repairs, head.watched->lot);
  if (repair == nullptr) {
    state.repairs.push_back(std::move(*head.watched));
    repair = &state.repairs.back();
  } else {
    repair->phone = head.watched->phone;
    repair->summary = head.watched->summary;
  }
  // Watched follows the old auto-refresh flag, also for a repair that already had a lot line.
  repair->watched = head.autoRefresh;
}

}  // namespace

bool FitsWatchField(std::string_view field) { return field.size() <= kWatchFieldByteLimit; }

std::string FormatWatchState(const WatchState& state) {
  std::string out = std::string(kHeader) + "\t" + std::to_string(kWatchStateVersion) + "\n";
  out += "interval-minutes\t" + std::to_string(state.intervalMinutes) + "\n";
  out += "last-request\t" + std::to_string(state.lastRequestAt) + "\n";
  // Example: 12 repairs with a limit of 10 skip the first 2. Repairs that fail FitsRepair are
  // dropped after this, so fewer than the limit may be written.
  const std::size_t skipped = state.repairs.size() - std::min(state.repairs.size(), kWatchStateLotLimit);
  for (auto repair = state.repairs.begin() + static_cast<std::ptrdiff_t>(skipped); repair != state.repairs.end();
       ++repair) {
    if (!FitsRepair(*repair)) continue;
    out += "repair\t" + Escape(repair->lot) + "\t" + Escape(repair->phone);
    for (const Text& cell : repair->summary) out += "\t" + Escape(cell);
    out += "\t" + std::to_string(repair->checkedAt) + "\t" + std::to_string(repair->attemptedAt) + "\t" +
           (repair->watched ? "1" : "0") + "\n";
    std::size_t firstKept = 0;
    const ProgressEntries kept = KeptEntries(repair->entries, &firstKept);
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const std::size_t index = firstKept + i;
      // kept[i] is entries[firstKept + i]; with firstKept 20, kept[0] takes the mark of
      // unseen[20].
      const bool unseen = index < repair->unseen.size() && repair->unseen[index];
      out += (unseen ? "new\t" : "entry\t") + Escape(kept[i].date) + "\t" + Escape(kept[i].progress) + "\n";
    }
  }
  return out;
}

WatchStateParse ParseWatchState(std::string_view bytes, WatchState& state, int* version) {
  WatchState parsed;
  int read = 0;  // the version, once the header is seen
  EarlierHead earlier;
  bool watchLineAllowed = false;  // version 2: at most one watch line
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    // Every line, the last one too, must end in a newline; a file cut mid-line is corrupt.
    if (end == std::string_view::npos) return WatchStateParse::Corrupt;  // cut short
    const std::vector<std::string_view> fields = SplitTabs(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);

    if (read == 0) {
      if (fields.size() != 2 || fields[0] != kHeader || !ParseNumber(fields[1], read)) return WatchStateParse::Corrupt;
      // A well-formed header with a version outside the range is told apart from damage.
      if (read < kOldestWatchStateVersion || read > kWatchStateVersion) return WatchStateParse::OtherVersion;
      watchLineAllowed = read == 2;
      continue;
    }
    const std::string_view kind = fields[0];
    const bool current = read == kWatchStateVersion;
    // The empty branches have their effect in the conditions, which parse into parsed; a later
    // interval line overwrites an earlier one.
    if (kind == "interval-minutes" && fields.size() == 2 && ParseNumber(fields[1], parsed.intervalMinutes) &&
        parsed.intervalMinutes > 0) {
    } else if (current && kind == "last-request" && fields.size() == 2 &&
               ParseNumber(fields[1], parsed.lastRequestAt)) {
    } else if (current && kind == "repair" && fields.size() == 9 && (fields[8] == "0" || fields[8] == "1")) {
      RepairHistory repair;
      bool ok = Unescape(fields[1], repair.lot) && Unescape(fields[2], repair.phone);
      for (std::size_t i = 0; i < repair.summary.size(); ++i) ok = ok && Unescape(fields[3 + i], repair.summary[i]);
      ok = ok && ParseNumber(fields[6], repair.checkedAt) && ParseNumber(fields[7], repair.attemptedAt);
      // A LOT may appear only once; a second line for it makes the whole file corrupt.
      if (!ok || FindIn(parsed.repairs, repair.lot) != nullptr) return WatchStateParse::Corrupt;
      repair.watched = fields[8] == "1";
      parsed.repairs.push_back(std::move(repair));
    } else if ((kind == "entry" || (current && kind == "new")) && fields.size() == 3 && !parsed.repairs.empty()) {
      ProgressEntry entry;
      if (!Unescape(fields[1], entry.date) || !Unescape(fields[2], entry.progress)) return WatchStateParse::Corrupt;
      RepairHistory& repair = parsed.repairs.back();
      repair.entries.Append(std::move(entry));
      repair.unseen.push_back(kind == "new");
    } else if (!current && kind == "auto-refresh" && fields.size() == 2 && (fields[1] == "0" || fields[1] == "1")) {
      earlier.autoRefresh = fields[1] == "1";
    } else if (watchLineAllowed && kind == "watch" && fields.size() == 6) {
      RepairHistory watched;
      bool ok = Unescape(fields[1], watched.lot) && Unescape(fields[2], watched.phone);
      for (std::size_t i = 0; i < watched.summary.size(); ++i) ok = ok && Unescape(fields[3 + i], watched.summary[i]);
      if (!ok) return WatchStateParse::Corrupt;
      earlier.watched = std::move(watched);
      // Version 2 allows one watch line; a second one matches no branch and is corrupt.
      watchLineAllowed = false;
    } else if (!current && kind == "lot" && fields.size() == 3) {
      RepairHistory repair;
      if (!Unescape(fields[1], repair.lot) || !ParseNumber(fields[2], repair.checkedAt)) {
        return WatchStateParse::Corrupt;
      }
      if (FindIn(parsed.repairs, repair.lot) != nullptr) return WatchStateParse::Corrupt;
      // Older lines have one time, so it is used as both the check and the attempt time.
      repair.attemptedAt = repair.checkedAt;
      parsed.repairs.push_back(std::move(repair));
    } else {
      return WatchStateParse::Corrupt;
    }
  }
  // An empty input has no header and is corrupt.
  if (read == 0) return WatchStateParse::Corrupt;
  UpgradeEarlierHead(earlier, parsed);
  // The caller's state and version are only written here, so any failure above leaves them as they
  // were.
  state = std::move(parsed);
  if (version != nullptr) *version = read;
  return WatchStateParse::Ok;
}

ProgressEntries KeptEntries(const ProgressEntries& entries, std::size_t* firstKept) {
  std::size_t first = entries.size();
  std::size_t bytes = 0;
  // Entries are taken from the end of the list backward, at most kWatchLotEntryLimit of them, and
  // the loop stops at the first that does not fit, so the kept entries are always a tail.
  while (first > 0 && entries.size() - first < kWatchLotEntryLimit) {
    const std::size_t line = EntryLineBytes(KeptEntry(entries[first - 1]));
    // Example: three 100-byte lines and a limit of 250 keep the last two, and first ends at 1.
    if (bytes + line > kEntryLinesByteLimit) break;
    bytes += line;
    --first;
  }
  // With nothing kept, first equals entries.size().
  if (firstKept != nullptr) *firstKept = first;
  ProgressEntries kept;
  for (std::size_t i = first; i < entries.size(); ++i) kept.Append(KeptEntry(entries[i]).Copy());
  return kept;
}

}  // namespace morvessa
