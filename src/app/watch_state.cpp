/*
 * Turns a WatchState into tab-separated lines and back. Parsing fills a separate state, which
 * replaces the caller's only when every line is well-formed and the version matches. Escape and
 * Unescape keep tabs and line ends inside fields from splitting lines or fields.
 */
#include "app/watch_state.h"

#include <algorithm>
#include <charconv>

namespace morvessa {
namespace {

constexpr std::string_view kHeader = "morvessa-watch-state";

// A backslash is doubled, so a field holding a backslash followed by t is written \\t and reads
// back unchanged, not as a tab.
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
    // A backslash at the field's end has nothing to escape, so the field is rejected.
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

// A line with n tabs gives n + 1 fields, and an empty line gives one empty field, so fields[0]
// always exists for the parser.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "12x" or "30 " fails, and so does a value out of range for
  // Number.
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string FormatWatchState(const WatchState& state) {
  std::string out = std::string(kHeader) + "\t" + std::to_string(kWatchStateVersion) + "\n";
  out += std::string("auto-refresh\t") + (state.autoRefresh ? "1" : "0") + "\n";
  out += "interval-minutes\t" + std::to_string(state.intervalMinutes) + "\n";
  for (const LotHistory& lot : state.lots) {
    out += "lot\t" + Escape(lot.lot) + "\t" + std::to_string(lot.checkedAt) + "\n";
    for (const ProgressEntryView entry : lot.entries) {
      out += "entry\t" + Escape(entry.date) + "\t" + Escape(entry.progress) + "\n";
    }
  }
  return out;
}

WatchStateParse ParseWatchState(std::string_view bytes, WatchState& state) {
  WatchState parsed;
  bool headerSeen = false;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    // Every line, the last one too, must end in LF. An empty input skips the loop and fails as
    // headerless.
    if (end == std::string_view::npos) return WatchStateParse::Corrupt;  // cut short
    const std::vector<std::string_view> fields = SplitTabs(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);

    if (!headerSeen) {
      int version = 0;
      if (fields.size() != 2 || fields[0] != kHeader || !ParseNumber(fields[1], version)) {
        return WatchStateParse::Corrupt;
      }
      if (version != kWatchStateVersion) return WatchStateParse::OtherVersion;
      headerSeen = true;
      continue;
    }
    const std::string_view kind = fields[0];
    if (kind == "auto-refresh" && fields.size() == 2 && (fields[1] == "0" || fields[1] == "1")) {
      parsed.autoRefresh = fields[1] == "1";
    } else if (kind == "interval-minutes" && fields.size() == 2 &&
               ParseNumber(fields[1], parsed.intervalMinutes) && parsed.intervalMinutes > 0) {
    } else if (kind == "lot" && fields.size() == 3) {
      LotHistory lot;
      if (!Unescape(fields[1], lot.lot) || !ParseNumber(fields[2], lot.checkedAt)) return WatchStateParse::Corrupt;
      // Each LOT may appear once; a repeated one makes the file Corrupt.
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
  // Compares LOTs byte for byte. The pointer is into state.lots and goes stale when that vector
  // changes.
  const auto found = std::find_if(state.lots.begin(), state.lots.end(),
                                  [&lot](const LotHistory& history) { return history.lot == lot; });
  return found == state.lots.end() ? nullptr : &*found;
}

void RecordLotHistory(WatchState& state, LotHistory history) {
  // The old history is removed and the new one appended as the newest. With 20 LOTs kept,
  // recording a 21st drops the oldest.
  std::erase_if(state.lots, [&history](const LotHistory& old) { return old.lot == history.lot; });
  state.lots.push_back(std::move(history));
  if (state.lots.size() > kWatchStateLotLimit) {
    state.lots.erase(state.lots.begin(), state.lots.end() - kWatchStateLotLimit);
  }
}

}  // namespace morvessa
