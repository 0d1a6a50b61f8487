// What every fuzz target shares: a property check that stops the run (so
// libFuzzer keeps the input), and the split of an input into a flag byte and
// NUL-separated fields, which keeps the seed files readable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#define FUZZ_CHECK(condition)                                                                \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (false)

namespace morvessa::fuzz {

struct FuzzInput {
  std::uint8_t flags = 0;
  std::vector<std::string> fields;  // always `fieldCount` of them, missing ones empty

  bool Flag(int bit) const { return (flags >> bit) & 1; }
};

// The first byte gives the flags; the rest is cut at its first
// `fieldCount` - 1 NUL bytes. The last field keeps any further NUL bytes.
inline FuzzInput SplitInput(const std::uint8_t* data, std::size_t size, std::size_t fieldCount) {
  FuzzInput input;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  if (!rest.empty()) {
    input.flags = static_cast<std::uint8_t>(rest.front());
    rest.remove_prefix(1);
  }
  for (std::size_t i = 0; i + 1 < fieldCount; ++i) {
    const std::size_t nul = rest.find('\0');
    input.fields.emplace_back(rest.substr(0, nul));
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  }
  input.fields.emplace_back(rest);
  return input;
}

// Bytes of the GBK character that starts at `i` (a lone lead byte at the end
// is one byte).
inline std::size_t CharacterLength(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size() ? 2 : 1;
}

// The characters of `text`: a space byte after a lead byte is the second
// byte of a character, not a space.
inline std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> characters;
  for (std::size_t i = 0; i < text.size(); i += CharacterLength(text, i)) {
    characters.push_back(text.substr(i, CharacterLength(text, i)));
  }
  return characters;
}

// True when every lead byte is followed by a trail byte (40-FE but 7F), so
// that no ASCII byte (";", " ", "=") hides inside a character.
inline bool HasWholeCharacters(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); i += CharacterLength(text, i)) {
    if (static_cast<unsigned char>(text[i]) < 0x80) continue;
    if (i + 1 == text.size()) return false;
    const auto trail = static_cast<unsigned char>(text[i + 1]);
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
  }
  return true;
}

// A half-width or a full-width space.
inline bool IsSpaceCharacter(std::string_view character) { return character == " " || character == "\xA1\xA1"; }

// Folds A-Z onto a-z in every byte, also the second byte of a double-byte
// character: coarser than the text operations' folding, so a match that
// ignores case there is a match here too.
inline std::string FoldEveryByte(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// True when `part` stands at byte offset `at` of `text` (ASCII case ignored
// in every byte when `ignoreCase`).
inline bool StandsAt(std::string_view text, std::size_t at, std::string_view part, bool ignoreCase) {
  if (at > text.size() || text.size() - at < part.size()) return false;
  const std::string_view there = text.substr(at, part.size());
  return ignoreCase ? FoldEveryByte(there) == FoldEveryByte(part) : there == part;
}

}  // namespace morvessa::fuzz
