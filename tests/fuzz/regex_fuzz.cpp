// The regular-expression object against its contract in
// extract/regex_object.h, on any pattern and target: positions point at the
// matched text, groups lie inside their match, a non-global run has at most
// one match, replacing every match by itself gives the target back, and
// asking beyond the matches gives empty values. Below the object, the
// compiled pattern finds the same matches on PCRE2's JIT as on its
// interpreter (PCRE2 10.42's JIT has been wrong where the interpreter was
// right).
#include "extract/regex_object.h"
#include "fuzz_support.h"
#include "platform/codepage/codepage.h"
#include "platform/regex/regex_pcre2.h"

namespace morvessa {
namespace {

// Texts that survive the trip to UTF-16 and back; only on these can the
// engine's results be compared with the target's bytes.
bool RoundTrips(const Text& text) { return platform::Utf16ToGbk(platform::GbkToUtf16(text)) == text; }

void CheckJitAgainstInterpreter(const Text& pattern, const Text& target, bool ignoreCase, bool multiline,
                                bool global) {
  using platform::PatternRunner;
  const std::u16string pattern16 = platform::GbkToUtf16(pattern);
  const std::u16string target16 = platform::GbkToUtf16(target);
  const auto fastest = platform::CompilePattern(pattern16, ignoreCase, multiline);
  const auto interpreter = platform::CompilePattern(pattern16, ignoreCase, multiline, PatternRunner::InterpreterOnly);
  FUZZ_CHECK((fastest == nullptr) == (interpreter == nullptr));
  if (!fastest) return;
  const auto fastestMatches = platform::ScanMatches(*fastest, target16, global);
  const auto interpreterMatches = platform::ScanMatches(*interpreter, target16, global);
  // Either may stop at its own resource limit; only two answers compare.
  if (fastestMatches && interpreterMatches) FUZZ_CHECK(*fastestMatches == *interpreterMatches);
}

void CheckPosition(const Text& target, const Text& found, int position, bool ignoreCase) {
  FUZZ_CHECK(position >= 0 && static_cast<std::size_t>(position) <= target.size());
  FUZZ_CHECK(fuzz::StandsAt(target, static_cast<std::size_t>(position), found, ignoreCase));
}

}  // namespace
}  // namespace morvessa

// Flags: bit 0 case-sensitive, bit 1 multiline, bit 2 global, bit 3 expand
// quotes. Fields: pattern, target.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvessa;
  if (size > 2048) return 0;  // long patterns only find more ways to backtrack
  const fuzz::FuzzInput input = fuzz::SplitInput(data, size, 2);
  const Text& pattern = input.fields[0];
  const Text& target = input.fields[1];
  const bool caseSensitive = input.Flag(0);
  const bool global = input.Flag(2);

  RegexObject regex;
  const bool created = regex.Create(pattern, target, caseSensitive, input.Flag(1), global, input.Flag(3));
  const int count = regex.MatchCount();
  FUZZ_CHECK(count >= 0);
  if (!created) FUZZ_CHECK(count == 0);
  if (!global) FUZZ_CHECK(count <= 1);

  int position = 7;
  FUZZ_CHECK(regex.MatchText(count + 1, position, true).empty() && position == -2);
  position = 7;
  FUZZ_CHECK(regex.MatchText(0, position, false).empty() && position == 7);

  const bool comparable = RoundTrips(target);
  const int groups = regex.SubmatchCount();
  for (int n = 1; n <= count && n <= 64; ++n) {
    const Text match = regex.MatchText(n, position, true);
    if (comparable) CheckPosition(target, match, position, !caseSensitive);
    for (int k = 1; k <= groups && k <= 16; ++k) {
      int groupPosition = 0;
      const Text group = regex.SubmatchText(n, k, groupPosition, true);
      if (groupPosition == -2) continue;  // the group took no part
      if (comparable) CheckPosition(target, group, groupPosition, !caseSensitive);
    }
    FUZZ_CHECK(regex.SubmatchText(n, groups + 1, position, false).empty());
  }
  if (created && comparable) FUZZ_CHECK(regex.Replace("$&") == target);
  CheckJitAgainstInterpreter(pattern, target, !caseSensitive, input.Flag(1), global);
  return 0;
}
