// TextBetween against its contract in extract/text_between.h: a result is
// always the bytes between an occurrence of the expanded left marker (at or
// after `start`) and the right marker that follows it.
#include "extract/text_between.h"
#include "fuzz_support.h"

// Flags: bit 0 case-sensitive; bits 1-7 the start position (-8..119).
// Fields: source, left marker, right marker.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvessa;
  const fuzz::FuzzInput input = fuzz::SplitInput(data, size, 3);
  const Text& source = input.fields[0];
  const Text& left = input.fields[1];
  const Text& right = input.fields[2];
  const bool caseSensitive = input.Flag(0);
  const int start = (input.flags >> 1) - 8;

  const Text between = TextBetween(source, left, right, start, caseSensitive);
  const Text expandedLeft = ExpandQuotes(left);
  const Text expandedRight = ExpandQuotes(right);

  if (right.empty()) FUZZ_CHECK(between.empty());
  if (Find(source, expandedLeft, start, !caseSensitive) == -1) FUZZ_CHECK(between.empty());
  if (!between.empty()) {
    // The markers stand right before and after it, at or after `start`
    // (an empty left marker counts as found at the first byte).
    const Text framed = expandedLeft + between + expandedRight;
    const std::size_t from = expandedLeft.empty() || start < 2 ? 0 : static_cast<std::size_t>(start - 1);
    const std::string haystack = caseSensitive ? source : fuzz::FoldEveryByte(source);
    FUZZ_CHECK(haystack.find(caseSensitive ? framed : fuzz::FoldEveryByte(framed), from) != std::string::npos);
  }
  return 0;
}
