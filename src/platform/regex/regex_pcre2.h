// The PCRE2 side of the regular-expression engine layer: compiling a pattern
// with the options of this dialect, and scanning a subject for its matches.
// Internal to the layer; callers use regex_engine.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvessa::platform {

// Offset of a group that took no part in a match (PCRE2_UNSET).
inline constexpr std::size_t kUnsetOffset = static_cast<std::size_t>(-1);

// The offsets of a scan's matches, in code units: 32 bits each while the
// subject is shorter than 2^32 - 1 units (every page there is), else full
// width. kUnsetOffset goes in and comes out for a group that took no part.
class MatchOffsets {
 public:
  explicit MatchOffsets(std::size_t subjectUnits) : wide_(subjectUnits >= kNarrowUnset) {}

  void Append(std::size_t offset) {
    if (wide_) {
      wideOffsets_.push_back(offset);
    } else {
      narrowOffsets_.push_back(offset == kUnsetOffset ? kNarrowUnset : static_cast<std::uint32_t>(offset));
    }
  }
  std::size_t operator[](std::size_t index) const {
    if (wide_) return wideOffsets_[index];
    const std::uint32_t offset = narrowOffsets_[index];
    return offset == kNarrowUnset ? kUnsetOffset : offset;
  }
  std::size_t size() const { return wide_ ? wideOffsets_.size() : narrowOffsets_.size(); }

  friend bool operator==(const MatchOffsets& a, const MatchOffsets& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

 private:
  static constexpr std::uint32_t kNarrowUnset = UINT32_MAX;
  bool wide_;
  std::vector<std::uint32_t> narrowOffsets_;
  std::vector<std::size_t> wideOffsets_;
};

// The matches of one scan over a subject, kept together with the subject so
// that matches and groups can be read for as long as anyone holds them.
struct ScanResult {
  std::u16string subject;
  std::size_t groupCount = 0;  // capture groups, without the whole match
  // For each match, groupCount + 1 pairs (start, end): the whole match first,
  // then each group; kUnsetOffset for a group that took no part.
  MatchOffsets offsets{0};

  std::size_t PairsPerMatch() const { return groupCount + 1; }
  std::size_t MatchCount() const { return offsets.size() / (2 * PairsPerMatch()); }
  // Whether match `match` (0-based) exists: MatchCount() without its
  // division, for the reads of every group of every match.
  bool HasMatch(std::size_t match) const { return (match + 1) * 2 * PairsPerMatch() <= offsets.size(); }
  // Start (or end) of pair `pair` of match `match`: 0 is the whole match,
  // then the groups.
  std::size_t Start(std::size_t match, std::size_t pair) const {
    return offsets[2 * (match * PairsPerMatch() + pair)];
  }
  std::size_t End(std::size_t match, std::size_t pair) const {
    return offsets[2 * (match * PairsPerMatch() + pair) + 1];
  }
  // All pairs of match `match`, flattened as (start, end, start, end, ...).
  std::vector<std::size_t> Pairs(std::size_t match) const {
    std::vector<std::size_t> pairs(2 * PairsPerMatch());
    for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = offsets[2 * match * PairsPerMatch() + i];
    return pairs;
  }
};

// A pattern compiled (and, where the platform allows, JIT-compiled) together
// with its match context. Immutable once made.
class CompiledPattern;

struct CompiledPatternDeleter {
  void operator()(CompiledPattern* pattern) const;
};
using CompiledPatternPtr = std::unique_ptr<CompiledPattern, CompiledPatternDeleter>;

// What runs a compiled pattern: PCRE2's JIT wherever it gives the
// interpreter's answer (see regex_pcre2.cpp), or the interpreter alone, to
// compare the two.
enum class PatternRunner { Fastest, InterpreterOnly };

// Null when PCRE2 rejects the pattern (after the dialect translation).
CompiledPatternPtr CompilePattern(std::u16string_view pattern, bool ignoreCase, bool multiline,
                                  PatternRunner runner = PatternRunner::Fastest);

std::size_t GroupCount(const CompiledPattern& pattern);

// The offsets of the matches of `pattern` in `subject` in the layout of
// ScanResult::offsets: every non-overlapping match from left to right when
// `global`, else at most the first. std::nullopt when the scan fails (a
// subject that is not well-formed UTF-16, or a resource limit was hit).
std::optional<MatchOffsets> ScanMatches(const CompiledPattern& pattern, std::u16string_view subject,
                                                    bool global);

}  // namespace morvessa::platform
