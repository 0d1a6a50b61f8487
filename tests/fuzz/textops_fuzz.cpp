// The text operations against their contracts in textops/text.h: searches
// checked against a plain walk over the character boundaries, parts and
// trims against their bounds, split against join, numbers against their
// text.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "textops/text.h"

namespace morvessa {
namespace {

using fuzz::CharacterLength;
using fuzz::Characters;
using fuzz::IsSpaceCharacter;

// `sought` at byte offset `at`: double-byte characters of `sought` exactly,
// its single-byte characters with A-Z folded when `ignoreCase`.
bool MatchesAt(std::string_view text, std::size_t at, std::string_view sought, bool ignoreCase) {
  // The size difference is checked before any byte is read, so a candidate that would run past the
  // end of `text` is rejected without reading out of range; callers only pass `at` below
  // text.size(), so the subtraction cannot wrap.
  if (text.size() - at < sought.size()) return false;
  // Walks `sought` one character at a time, as CharacterLength measures it, so that each character
  // of `sought` is compared as a whole against the same bytes of `text`.
  for (std::size_t j = 0; j < sought.size();) {
    const std::size_t len = CharacterLength(sought, j);
    for (std::size_t k = j; k < j + len; ++k) {
      // Only a one-byte character is folded; a byte of a double-byte character that happens to
      // fall in the A-Z range is compared exactly.
      const bool fold = ignoreCase && len == 1;
      if ((fold ? FoldAsciiLetter(text[at + k]) : text[at + k]) != (fold ? FoldAsciiLetter(sought[k]) : sought[k])) {
        return false;
      }
    }
    j += len;
  }
  return true;
}

// This is the reference for Find, using 1-based positions. A `start` below 2 means the first byte,
// and start 5 begins at byte offset 4. It returns the 1-based byte position of the first match at
// a character boundary, or -1. An empty `sought` gives 1, not start, whenever `from` lies inside
// the text. For example, start 5 on a 10-byte text gives 1, while start 99 gives -1.
int ReferenceFind(std::string_view text, std::string_view sought, int start, bool ignoreCase) {
  const std::size_t from = start < 2 ? 0 : static_cast<std::size_t>(start - 1);
  if (from >= text.size()) return -1;
  if (sought.empty()) return 1;
  // Stepping by character length means matches are sought only at character boundaries, so bytes
  // that match from the middle of a double-byte character never count.
  for (std::size_t i = from; i < text.size(); i += CharacterLength(text, i)) {
    if (MatchesAt(text, i, sought, ignoreCase)) return static_cast<int>(i + 1);
  }
  return -1;
}

// Uses the same boundary walk as ReferenceFind, but over the whole text, and keeps the last match.
// Empty text gives -1 even for an empty `sought`; otherwise an empty `sought` gives 1.
int ReferenceFindLast(std::string_view text, std::string_view sought, bool ignoreCase) {
  if (text.empty()) return -1;
  if (sought.empty()) return 1;
  int last = -1;
  for (std::size_t i = 0; i < text.size(); i += CharacterLength(text, i)) {
    if (MatchesAt(text, i, sought, ignoreCase)) last = static_cast<int>(i + 1);
  }
  return last;
}

// TextArray is read 1-based, from At(1) through At(Count()), with `separator` placed only between
// neighbours; CheckReplaceAndSplit uses this to undo Split.
Text Join(const TextArray& items, std::string_view separator) {
  Text joined;
  for (int i = 1; i <= items.Count(); ++i) {
    if (i > 1) joined += separator;
    joined += items.At(i);
  }
  return joined;
}

// FindBytes gets a looser check than Find. When it finds a match, the position must be 1-based,
// not before `start`, and hold `sought` byte for byte, whatever `ignoreCase` is. When it does not,
// a plain byte search from the same offset must also fail. Unlike Find, an empty `sought` must
// give -1.
void CheckSearch(const Text& text, const Text& sought, int start, bool ignoreCase) {
  FUZZ_CHECK(Find(text, sought, start, ignoreCase) == ReferenceFind(text, sought, start, ignoreCase));
  FUZZ_CHECK(FindLast(text, sought, ignoreCase) == ReferenceFindLast(text, sought, ignoreCase));
  const ByteBuffer bytes = TextToBytes(text);
  const int byteAt = FindBytes(bytes, sought, start);
  if (sought.empty()) {
    FUZZ_CHECK(byteAt == -1);
  } else if (byteAt != -1) {
    FUZZ_CHECK(byteAt >= 1 && byteAt >= start && fuzz::StandsAt(text, static_cast<std::size_t>(byteAt - 1), sought, false));
  } else {
    FUZZ_CHECK(text.find(sought, start < 2 ? 0 : static_cast<std::size_t>(start - 1)) == std::string::npos);
  }
}

// `kept` is `n` clamped to 0..size, so n = -3 keeps 0 bytes and n = 50 on a 10-byte text keeps all
// 10. Left, Right and DropLast must all agree on that count.
void CheckParts(const Text& text, int n, int start) {
  const std::size_t size = text.size();
  const std::size_t kept = n <= 0 ? 0 : std::min(size, static_cast<std::size_t>(n));
  FUZZ_CHECK(Left(text, n) == text.substr(0, kept));
  FUZZ_CHECK(Right(text, n) == text.substr(size - kept));
  const Text middle = Mid(text, start, n);
  // Outside these cases, substr clamps the length at the end of the text, so Mid(text, 9, 5) on 10
  // bytes must give just the last two bytes.
  if (n <= 0 || start < 1 || static_cast<std::size_t>(start) > size) {
    FUZZ_CHECK(middle.empty());
  } else {
    FUZZ_CHECK(middle == text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n)));
  }
  FUZZ_CHECK(DropLast(text, kept) == text.substr(0, size - kept));
}

void CheckCaseAndSpaces(const Text& text) {
  const Text lower = ToLowerAscii(text);
  FUZZ_CHECK(lower.size() == text.size());
  FUZZ_CHECK(EqualsIgnoringAsciiCase(text, lower) && ToLowerAscii(lower) == lower);

  const Text trimmed = Trim(text);
  // The trimmed result must be a piece of the original and stable under a second Trim; the next
  // lines also require that it neither starts nor ends with a space character.
  FUZZ_CHECK(text.find(trimmed) != std::string::npos);
  FUZZ_CHECK(Trim(trimmed) == trimmed);
  const std::vector<std::string_view> kept = Characters(trimmed);
  FUZZ_CHECK(kept.empty() || (!IsSpaceCharacter(kept.front()) && !IsSpaceCharacter(kept.back())));

  const Text spaceless = RemoveSpaces(text);
  for (const std::string_view character : Characters(spaceless)) FUZZ_CHECK(!IsSpaceCharacter(character));
  // Removing spaces must be idempotent, and trimming first must change nothing about the result.
  FUZZ_CHECK(RemoveSpaces(spaceless) == spaceless && RemoveSpaces(trimmed) == spaceless);
}

void CheckReplaceAndSplit(const Text& text, const Text& sought, const Text& replacement) {
  // Replacing `sought` by itself must leave any text unchanged, including when `sought` is empty.
  FUZZ_CHECK(ReplaceAll(text, sought, sought) == text);
  if (sought.empty() || Find(text, sought) == -1) FUZZ_CHECK(ReplaceAll(text, sought, replacement) == text);

  // Split on empty text gives no pieces at all; for any other text, joining the pieces with
  // `sought` must rebuild the text.
  const TextArray items = Split(text, sought);
  if (text.empty()) {
    FUZZ_CHECK(items.Count() == 0);
  } else {
    // Only the empty piece after a final separator is dropped.
    const Text joined = Join(items, sought);
    FUZZ_CHECK(joined == text || joined + sought == text);
  }
}

void CheckNumbers(const Text& text, int n) {
  // Printing any int and parsing it back must give the same int, and a number parsed from
  // arbitrary text must survive being printed and parsed again.
  FUZZ_CHECK(TextToInt(IntToText(n)) == n);
  const Text digits = IntToText(TextToInt(text));
  FUZZ_CHECK(TextToInt(digits) == TextToInt(text));
  // In C++, % keeps the sign of `n`, so -70 % 64 is -6 and the expected length becomes 0; that is,
  // BlankText must give nothing for a negative count.
  FUZZ_CHECK(BlankText(n % 64).size() == static_cast<std::size_t>(std::max(0, n % 64)));
  // The bytes survive a round trip only up to the first NUL; with no NUL, find gives npos and
  // substr keeps the whole text.
  FUZZ_CHECK(BytesToText(TextToBytes(text)) == text.substr(0, text.find('\0')));
}

}  // namespace
}  // namespace morvessa

// Flags: bit 0 ignore case. Fields: text, sought, replacement, then two
// numbers taken from the bytes of the fourth field.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvessa;
  const fuzz::FuzzInput input = fuzz::SplitInput(data, size, 4);
  const Text& text = input.fields[0];
  const Text& sought = input.fields[1];
  const Text& replacement = input.fields[2];
  const Text& numbers = input.fields[3];
  // `n` is the first byte read as signed, -128..127, and 0 for an empty field.
  const int n = numbers.empty() ? 0 : static_cast<signed char>(numbers[0]);
  int wide = 0;
  // Packs up to the first four bytes big-endian, so bytes 01 02 give 0x0102 = 258. The shift is
  // done on unsigned, so a top byte of 0x80 or more cannot overflow a signed value before the cast
  // back.
  for (std::size_t i = 0; i < numbers.size() && i < 4; ++i) wide = static_cast<int>(static_cast<unsigned>(wide) << 8 | static_cast<unsigned char>(numbers[i]));
  // `start` is the second byte read as signed, which also tries positions below 1; with fewer than
  // two bytes it defaults to 1.
  const int start = numbers.size() > 1 ? static_cast<signed char>(numbers[1]) : 1;

  CheckSearch(text, sought, start, input.Flag(0));
  CheckParts(text, n, start);
  CheckCaseAndSpaces(text);
  CheckReplaceAndSplit(text, sought, replacement);
  CheckNumbers(text, wide);
  return 0;
}
