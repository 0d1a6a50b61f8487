#include "watch/watch_state.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace morvessa {
namespace {

constexpr std::string_view kHeader = "morvessa-watch-state";

std::string Escape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (const char c : field) {
    switch (c) {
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
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// The bytes Escape makes of `field`.
std::size_t EscapedSize(std::string_view field) {
  std::size_t size = field.size();
  for (const char c : field) size += (c == '\\' || c == '\t' || c == '\r' || c == '\n') ? 1 : 0;
  return size;
}

// The longest line of each kind that the limits allow: every field at
// kWatchFieldByteLimit, every byte of it escaped.
constexpr std::size_t kLongestField = 2 * kWatchFieldByteLimit;
constexpr std::size_t kLongestCount = std::numeric_limits<std::int64_t>::digits10 + 2;  // sign and digits
constexpr std::size_t kLongestLotLine = 4 + kLongestField + 1 + kLongestCount + 1;
constexpr std::size_t kLongestHead = kHeader.size() + 1 + kLongestCount + 1 + 15 + 17 + kLongestCount + 1 +
                                     6 + 5 * (kLongestField + 1);
static_assert(kLongestHead <= kWatchStateHeadByteLimit, "the head lines must fit their share of the file");
// What the entry lines of one LOT may take beside its own line.
constexpr std::size_t kEntryLinesByteLimit = kWatchLotByteLimit - kLongestLotLine;

bool FitsField(std::string_view field) { return field.size() <= kWatchFieldByteLimit; }

// The entry as it is kept: its first kWatchFieldByteLimit bytes, date first.
ProgressEntryView KeptEntry(ProgressEntryView entry) {
  const std::string_view date = WholeCharactersPrefix(entry.date, kWatchFieldByteLimit);
  return {date, WholeCharactersPrefix(entry.progress, kWatchFieldByteLimit - date.size())};
}

std::size_t EntryLineBytes(ProgressEntryView entry) {
  return 6 + EscapedSize(entry.date) + 1 + EscapedSize(entry.progress) + 1;
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string FormatWatchState(const WatchState& state) {
  std::string out = std::string(kHeader) + "\t" + std::to_string(kWatchStateVersion) + "\n";
  out += std::string("auto-refresh\t") + (state.autoRefresh ? "1" : "0") + "\n";
  out += "interval-minutes\t" + std::to_string(state.intervalMinutes) + "\n";
  if (const std::optional<WatchTarget>& target = state.target;
      target && FitsField(target->lot) && FitsField(target->phone) &&
      std::all_of(target->summary.begin(), target->summary.end(), FitsField)) {
    out += "watch\t" + Escape(target->lot) + "\t" + Escape(target->phone);
    for (const Text& cell : target->summary) out += "\t" + Escape(cell);
    out += "\n";
  }
  // The last kWatchStateLotLimit LOTs, each within its limits.
  const std::size_t skipped = state.lots.size() - std::min(state.lots.size(), kWatchStateLotLimit);
  for (auto lot = state.lots.begin() + static_cast<std::ptrdiff_t>(skipped); lot != state.lots.end(); ++lot) {
    if (!FitsField(lot->lot)) continue;
    out += "lot\t" + Escape(lot->lot) + "\t" + std::to_string(lot->checkedAt) + "\n";
    for (const ProgressEntryView entry : KeptEntries(lot->entries)) {
      out += "entry\t" + Escape(entry.date) + "\t" + Escape(entry.progress) + "\n";
    }
  }
  return out;
}

WatchStateParse ParseWatchState(std::string_view bytes, WatchState& state) {
  WatchState parsed;
  bool headerSeen = false;
  bool targetAllowed = false;  // one watch line, from version 2 on
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) return WatchStateParse::Corrupt;  // cut short
    const std::vector<std::string_view> fields = SplitTabs(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);

    if (!headerSeen) {
      int version = 0;
      if (fields.size() != 2 || fields[0] != kHeader || !ParseNumber(fields[1], version)) {
        return WatchStateParse::Corrupt;
      }
      if (version != kWatchStateVersion && version != kWatchStateVersion - 1) return WatchStateParse::OtherVersion;
      headerSeen = true;
      targetAllowed = version == kWatchStateVersion;
      continue;
    }
    const std::string_view kind = fields[0];
    if (kind == "auto-refresh" && fields.size() == 2 && (fields[1] == "0" || fields[1] == "1")) {
      parsed.autoRefresh = fields[1] == "1";
    } else if (kind == "interval-minutes" && fields.size() == 2 &&
               ParseNumber(fields[1], parsed.intervalMinutes) && parsed.intervalMinutes > 0) {
    } else if (kind == "watch" && fields.size() == 6 && targetAllowed) {
      WatchTarget target;
      if (!Unescape(fields[1], target.lot) || !Unescape(fields[2], target.phone)) return WatchStateParse::Corrupt;
      for (std::size_t i = 0; i < target.summary.size(); ++i) {
        if (!Unescape(fields[3 + i], target.summary[i])) return WatchStateParse::Corrupt;
      }
      parsed.target = std::move(target);
      targetAllowed = false;
    } else if (kind == "lot" && fields.size() == 3) {
      LotHistory lot;
      if (!Unescape(fields[1], lot.lot) || !ParseNumber(fields[2], lot.checkedAt)) return WatchStateParse::Corrupt;
      if (FindLotHistory(parsed, lot.lot) != nullptr) return WatchStateParse::Corrupt;
      parsed.lots.push_back(std::move(lot));
    } else if (kind == "entry" && fields.size() == 3 && !parsed.lots.empty()) {
      ProgressEntry entry;
      if (!Unescape(fields[1], entry.date) || !Unescape(fields[2], entry.progress)) return WatchStateParse::Corrupt;
      parsed.lots.back().entries.Append(entry);
    } else {
      return WatchStateParse::Corrupt;
    }
  }
  if (!headerSeen) return WatchStateParse::Corrupt;
  state = std::move(parsed);
  return WatchStateParse::Ok;
}

const LotHistory* FindLotHistory(const WatchState& state, const Text& lot) {
  const auto found = std::find_if(state.lots.begin(), state.lots.end(),
                                  [&lot](const LotHistory& history) { return history.lot == lot; });
  return found == state.lots.end() ? nullptr : &*found;
}

ProgressEntries KeptEntries(const ProgressEntries& entries, std::size_t* firstKept) {
  std::size_t first = entries.size();
  std::size_t bytes = 0;
  while (first > 0 && entries.size() - first < kWatchLotEntryLimit) {
    const std::size_t line = EntryLineBytes(KeptEntry(entries[first - 1]));
    if (bytes + line > kEntryLinesByteLimit) break;
    bytes += line;
    --first;
  }
  if (firstKept != nullptr) *firstKept = first;
  ProgressEntries kept;
  for (std::size_t i = first; i < entries.size(); ++i) kept.Append(KeptEntry(entries[i]).Copy());
  return kept;
}

void RecordLotHistory(WatchState& state, LotHistory history) {
  if (!FitsField(history.lot)) return;
  history.entries = KeptEntries(history.entries);
  std::erase_if(state.lots, [&history](const LotHistory& old) { return old.lot == history.lot; });
  state.lots.push_back(std::move(history));
  if (state.lots.size() > kWatchStateLotLimit) {
    state.lots.erase(state.lots.begin(), state.lots.end() - kWatchStateLotLimit);
  }
}

}  // namespace morvessa
