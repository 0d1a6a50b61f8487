/*
 * Implements the GBK text operations: search, slicing, case folding, space handling, replace and
 * split, number conversion and byte buffers. The character-aware functions step through a text
 * with platform::TextCharacterLength from a point known to start a character. A match is therefore
 * reported only at a character start, and the trail byte of a double-byte character is never taken
 * for an ASCII byte. Find is the search that ReplaceAll and Split repeat, each time starting just
 * past the previous match. Positions are 1-based at the interface and become 0-based offsets on
 * entry.
 */
#include "textops/text.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace morvessa {
namespace {

// A1 A1 is the full-width space; Trim, RemoveSpaces and TextToInt all treat it as a blank.
constexpr unsigned char kFullWidthSpaceLead = 0xA1;
constexpr unsigned char kFullWidthSpaceTrail = 0xA1;

unsigned char Byte(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

using platform::TextCharacterLength;

// True when `sought` stands at byte offset `at` of `text`. Only bytes that
// are single-byte characters of `sought` are case-folded; the two bytes of a
// double-byte character always compare exactly.
bool MatchesAt(std::string_view text, std::size_t at, std::string_view sought, bool ignoreCase) {
  // Checked first, so the byte reads below never pass the end of `text`.
  if (at + sought.size() > text.size()) return false;
  if (!ignoreCase) return text.compare(at, sought.size(), sought) == 0;
  for (std::size_t j = 0; j < sought.size();) {
    // Lengths come from `sought`: for a double-byte character both bytes must be equal, so its
    // trail byte is never folded, even when its value is an ASCII letter.
    const std::size_t len = TextCharacterLength(sought, j);
    if (len == 2) {
      if (Byte(text, at + j) != Byte(sought, j) || Byte(text, at + j + 1) != Byte(sought, j + 1)) return false;
    } else if (FoldAsciiLetter(text[at + j]) != FoldAsciiLetter(sought[j])) {
      return false;
    }
    j += len;
  }
  return true;
}

// True when a character starts at `at`, counting characters from `start`
// (where one starts, at or before `at`).
bool StartsCharacter(std::string_view text, std::size_t start, std::size_t at) {
  return platform::StartsCharacterAt(text, start, at, platform::IsTextLeadByte);
}

bool IsSpaceAt(std::string_view text, std::size_t i) {
  if (Byte(text, i) == ' ') return true;
  // A lone A1 as the last byte is not a full-width space.
  return i + 1 < text.size() && Byte(text, i) == kFullWidthSpaceLead && Byte(text, i + 1) == kFullWidthSpaceTrail;
}

}  // namespace

const Text& TextArray::At(int index) const {
  static const Text kEmpty;
  // Index 0, negatives and indexes past Count() all return one shared empty text, whose reference
  // stays valid for the life of the program.
  if (index < 1 || index > Count()) return kEmpty;
  return items_[static_cast<std::size_t>(index - 1)];
}

int Find(std::string_view text, std::string_view sought, int start, bool ignoreCase) {
  // Example: start 5 gives offset 4; start 1, 0 or a negative gives offset 0.
  const std::size_t from = start < 2 ? 0 : static_cast<std::size_t>(start - 1);
  if (from >= text.size()) return -1;
  if (sought.empty()) return 1;
  // Jump straight to the next candidate: the whole of `sought`, or, when
  // case is ignored, its first byte where that is no letter (it then
  // matches only itself). Then make sure the candidate starts a character.
  const unsigned char first = Byte(sought, 0);
  // When case is ignored, a first byte that is a letter must also match its other case, which an
  // exact byte search would miss, so those searches take the slower path below.
  const bool jump = !ignoreCase || !((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'));
  for (std::size_t i = from; i + sought.size() <= text.size();) {
    if (jump) {
      const std::size_t hit = ignoreCase ? text.find(sought[0], i) : text.find(sought, i);
      // A hit too close to the end means any later hit would not fit either.
      if (hit == std::string_view::npos || hit + sought.size() > text.size()) return -1;
      if (!StartsCharacter(text, i, hit)) {  // i always starts a character
        i = hit + 1;  // the trail byte of a character; the next one starts after it
        continue;
      }
      if (!ignoreCase || MatchesAt(text, hit, sought, true)) return static_cast<int>(hit + 1);
      // Only the first byte matched; stepping past the whole character at `hit` keeps the next
      // search starting on a character boundary.
      i = hit + TextCharacterLength(text, hit);
      continue;
    }
    // Tries every character start in turn.
    if (MatchesAt(text, i, sought, ignoreCase)) return static_cast<int>(i + 1);
    i += TextCharacterLength(text, i);
  }
  return -1;
}

int FindLast(std::string_view text, std::string_view sought, bool ignoreCase) {
  if (text.empty()) return -1;
  if (sought.empty()) return 1;
  int last = -1;
  // Every character start is tried and the last match kept, so overlapping matches count: "aa" in
  // "aaa" gives 2.
  for (std::size_t i = 0; i + sought.size() <= text.size(); i += TextCharacterLength(text, i)) {
    if (MatchesAt(text, i, sought, ignoreCase)) last = static_cast<int>(i + 1);
  }
  return last;
}

std::string_view WholeCharactersPrefix(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // When `maxBytes` falls on a trail byte, one byte less is taken. Example: "a" followed by one
  // double-byte character, maxBytes 2, gives "a".
  return text.substr(0, StartsCharacter(text, 0, maxBytes) ? maxBytes : maxBytes - 1);
}

Text Left(std::string_view text, int n) {
  if (n <= 0) return {};
  return Text(text.substr(0, static_cast<std::size_t>(n)));
}

Text Right(std::string_view text, int n) {
  if (n <= 0) return {};
  const auto count = std::min(text.size(), static_cast<std::size_t>(n));
  return Text(text.substr(text.size() - count));
}

Text Mid(std::string_view text, int start, int n) {
  // A start equal to the length still gives the last byte, and substr shortens `n` to what
  // remains: Mid("abc", 2, 10) is "bc".
  if (n <= 0 || start < 1 || static_cast<std::size_t>(start) > text.size()) return {};
  return Text(text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n)));
}

Text DropLast(std::string_view text, std::size_t count) {
  return text.size() <= count ? Text() : Text(text.substr(0, text.size() - count));
}

Text ToLowerAscii(std::string_view text) {
  Text out(text);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t len = TextCharacterLength(out, i);
    // Only single-byte characters are folded, so a trail byte with a letter's value is kept.
    if (len == 1) out[i] = FoldAsciiLetter(out[i]);
    i += len;
  }
  return out;
}

Text Trim(std::string_view text) {
  // Walk the characters once: the first non-space character starts the
  // result, the end of the last one ends it.
  std::size_t first = text.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < text.size();) {
    const bool space = IsSpaceAt(text, i);
    // IsSpaceAt has already decided which kind of space it is, so its length is 1 or 2. `last` is
    // the end of the latest non-space character, so trailing spaces fall outside. Example: " ab"
    // followed by A1 A1 gives first 1, last 3, result "ab".
    const std::size_t len = space ? (Byte(text, i) == ' ' ? 1 : 2) : TextCharacterLength(text, i);
    if (!space) {
      if (first == text.size()) first = i;
      last = i + len;
    }
    i += len;
  }
  // An empty text, or one of spaces only, never sets `first`.
  if (first == text.size()) return {};
  return Text(text.substr(first, last - first));
}

Text RemoveSpaces(std::string_view text) {
  Text out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (IsSpaceAt(text, i)) {
      i += Byte(text, i) == ' ' ? 1 : 2;
      continue;
    }
    const std::size_t len = TextCharacterLength(text, i);
    out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

Text ReplaceAll(std::string_view text, std::string_view sought, std::string_view replacement) {
  if (sought.empty()) return Text(text);
  Text out;
  std::size_t copied = 0;
  int pos = Find(text, sought, 1, false);
  while (pos != -1) {
    const auto at = static_cast<std::size_t>(pos - 1);
    out.append(text.substr(copied, at - copied));
    out.append(replacement);
    // Searching again just past the match keeps matches from overlapping: in "aaaa", "aa" is
    // replaced twice, not three times.
    copied = at + sought.size();
    pos = Find(text, sought, static_cast<int>(copied + 1), false);
  }
  out.append(text.substr(copied));
  return out;
}

TextArray Split(std::string_view text, std::string_view separator) {
  TextArray items;
  if (text.empty()) return items;
  if (separator.empty()) {
    items.Append(Text(text));
    return items;
  }
  std::size_t pieceStart = 0;
  int pos = Find(text, separator, 1, false);
  while (pos != -1) {
    const auto at = static_cast<std::size_t>(pos - 1);
    items.Append(Text(text.substr(pieceStart, at - pieceStart)));
    pieceStart = at + separator.size();
    pos = Find(text, separator, static_cast<int>(pieceStart + 1), false);
  }
  // A final separator leaves pieceStart at the end, so no empty last item is added: "a,b," gives
  // "a" and "b".
  if (pieceStart < text.size()) items.Append(Text(text.substr(pieceStart)));
  return items;
}

std::int32_t TextToInt(std::string_view text) {
  // Full-width forms (A3 A1..A3 FE) stand for ASCII 0x21..0x7E and the
  // full-width space (A1 A1) for a blank.
  Text ascii;
  ascii.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = TextCharacterLength(text, i);
    // Example: A3 B5 gives 0xB5 - 0x80 = 0x35, the digit '5'.
    if (len == 2 && Byte(text, i) == 0xA3 && Byte(text, i + 1) >= 0xA1 && Byte(text, i + 1) <= 0xFE) {
      ascii.push_back(static_cast<char>(Byte(text, i + 1) - 0x80));
    } else if (len == 2 && Byte(text, i) == kFullWidthSpaceLead && Byte(text, i + 1) == kFullWidthSpaceTrail) {
      ascii.push_back(' ');
    } else {
      ascii.append(text.substr(i, len));
    }
    i += len;
  }
  std::size_t i = 0;
  while (i < ascii.size() && (ascii[i] == ' ' || ascii[i] == '\t')) ++i;
  bool negative = false;
  if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) negative = ascii[i++] == '-';
  std::int64_t value = 0;
  // One more than the largest int32, so that "-2147483648" reads exactly. The value stops at this
  // limit, so no number of digits can overflow 64 bits.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < ascii.size() && ascii[i] >= '0' && ascii[i] <= '9'; ++i) {
    value = std::min(kLimit, value * 10 + (ascii[i] - '0'));
  }
  if (negative) value = -value;
  // A positive value that reached kLimit becomes the int32 maximum; its negative is exactly the
  // int32 minimum.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                           std::numeric_limits<std::int32_t>::max()));
}

Text IntToText(std::int64_t value) {
  Text text;
  AppendIntText(value, text);
  return text;
}

void AppendIntText(std::int64_t value, Text& out) {
  char digits[24];  // the longest is "-9223372036854775808"
  // Any int64 fits in 24 bytes, so written.ptr marks the end of the digits.
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, written.ptr);
}

Text BlankText(int n) { return n > 0 ? Text(static_cast<std::size_t>(n), ' ') : Text(); }

ByteBuffer BlankBytes(int n) { return n > 0 ? ByteBuffer(static_cast<std::size_t>(n), 0) : ByteBuffer(); }

ByteBuffer TextToBytes(std::string_view text) { return ByteBuffer(text.begin(), text.end()); }

Text BytesToText(const ByteBuffer& bytes) {
  // The first NUL ends the text; everything after it is dropped.
  const auto nul = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  return Text(bytes.begin(), nul);
}

ByteBuffer LeftBytes(const ByteBuffer& bytes, int n) {
  if (n <= 0) return {};
  const auto count = std::min(bytes.size(), static_cast<std::size_t>(n));
  return ByteBuffer(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

int FindBytes(const ByteBuffer& bytes, std::string_view sought, int start) {
  if (sought.empty()) return -1;
  const std::size_t from = start < 2 ? 0 : static_cast<std::size_t>(start - 1);
  if (from >= bytes.size()) return -1;
  // Viewing the bytes as chars lets string_view::find do the exact search; unlike Find, it ignores
  // character boundaries.
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::size_t hit = view.find(sought, from);
  return hit == std::string_view::npos ? -1 : static_cast<int>(hit + 1);
}

}  // namespace morvessa
