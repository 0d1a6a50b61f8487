/*
 * Parses the repairs file into a map keyed by LOT and PHONE, converting every piece from UTF-8 to
 * GBK. Each non-blank, non-comment line is matched by TakeKeyword, cut at "|" by SplitPieces and
 * converted by ToGbk; a repair line sets the record that the entry lines after it append to.
 * LoadRepairRecords reads a file whole and hands it to the parser.
 */
#include "tools/demo_server/repair_records.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "textops/gbk.h"
#include "textops/utf8_check.h"

namespace morvessa::tools {
namespace {

std::string TrimBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// n bars give n+1 pieces and a text without one gives one piece, so "a||b" yields "a", "" and "b".
std::vector<std::string> SplitPieces(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  while (true) {
    const auto bar = text.find('|', from);
    pieces.push_back(TrimBlanks(text.substr(from, bar == std::string::npos ? std::string::npos : bar - from)));
    if (bar == std::string::npos) return pieces;
    from = bar + 1;
  }
}

// True when `line` starts with `keyword` and a colon; `rest` gets what follows.
// `utf8` in GBK; false when a character has no GBK form (the conversion
// would serve "?" in its place).
bool ToGbk(const std::string& utf8, Text& gbk) {
  gbk = Gbk(utf8);
  // Converting back and comparing catches any character the GBK form lost.
  return GbkToUtf8(gbk) == utf8;
}

// The colon must follow the keyword at once: "repair: x" gives rest " x", while "repair :" or a
// bare "repair" fails.
bool TakeKeyword(const std::string& line, const std::string& keyword, std::string& rest) {
  if (line.compare(0, keyword.size(), keyword) != 0 || line.size() <= keyword.size() ||
      line[keyword.size()] != ':') {
    return false;
  }
  rest = line.substr(keyword.size() + 1);
  return true;
}

}  // namespace

bool ParseRepairRecords(const std::string& utf8Content, RepairRecords& records, std::string& error) {
  std::istringstream input(utf8Content);
  std::string line;
  int lineNumber = 0;
  RepairRecord* current = nullptr;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(lineNumber) + ": " + what;
    return false;
  };
  while (std::getline(input, line)) {
    ++lineNumber;
    // Removes the CR of a CR LF line ending, which getline leaves in place.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = TrimBlanks(line);
    // Comments are found after trimming, so an indented "#" line is skipped too.
    if (trimmed.empty() || trimmed.front() == '#') continue;
    if (!IsValidUtf8(trimmed)) return fail("not valid UTF-8");
    std::string rest;
    std::vector<Text> pieces;
    auto toGbk = [&pieces](const std::vector<std::string>& utf8Pieces) {
      pieces.assign(utf8Pieces.size(), Text());
      for (std::size_t i = 0; i < utf8Pieces.size(); ++i) {
        if (!ToGbk(utf8Pieces[i], pieces[i])) return false;
      }
      return true;
    };
    if (TakeKeyword(trimmed, "repair", rest)) {
      if (!toGbk(SplitPieces(rest))) return fail("a character that GBK cannot write");
      if (pieces.size() != 5) return fail("a repair line needs LOT | PHONE | SUMMARY1 | SUMMARY2 | SUMMARY3");
      if (pieces[0].empty() || pieces[1].empty()) return fail("LOT and PHONE must not be empty");
      const auto key = std::make_pair(pieces[0], pieces[1]);
      // Keys already in `records` when parsing starts count as duplicates too; the pointer into
      // the map stays valid as later repairs are inserted.
      if (records.count(key) != 0) return fail("this LOT and PHONE are listed twice");
      current = &records[key];
      current->summary1 = pieces[2];
      current->summary2 = pieces[3];
      current->summary3 = pieces[4];
    } else if (TakeKeyword(trimmed, "entry", rest)) {
      if (current == nullptr) return fail("an entry line before the first repair line");
      if (!toGbk(SplitPieces(rest))) return fail("a character that GBK cannot write");
      if (pieces.size() != 2) return fail("an entry line needs DATE | PROGRESS");
      current->entries.push_back({pieces[0], pieces[1]});
    } else {
      return fail("expected \"repair:\", \"entry:\", a comment or a blank line");
    }
  }
  return true;
}

bool LoadRepairRecords(const std::string& path, RepairRecords& records, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  std::ostringstream content;
  content << file.rdbuf();
  // On failure `records` keeps the repairs parsed before the bad line.
  if (!ParseRepairRecords(content.str(), records, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace morvessa::tools
