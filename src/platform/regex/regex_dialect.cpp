#include "platform/regex/regex_dialect.h"

#include <string>

#include "platform/regex/regex_pcre2.h"

namespace morvessa::platform {
namespace {

constexpr std::u16string_view kMultilineCaret = u"(?<![^\\r\\n])";
constexpr std::u16string_view kMultilineDollar = u"(?![^\\r\\n])";
constexpr std::u16string_view kVerticalTab = u"\\x0B";
// PCRE2 10.42 never matches an empty class under ?, * or {0}; inside a group
// it does.
constexpr std::u16string_view kEmptyClass = u"(?:[])";

bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }
bool IsOctalDigit(char16_t unit) { return unit >= u'0' && unit <= u'7'; }
bool IsAsciiLetter(char16_t unit) { return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z'); }
bool IsSetEscape(char16_t unit) {
  return unit == u'd' || unit == u'D' || unit == u'w' || unit == u'W' || unit == u's' || unit == u'S';
}
bool IsQuantifierStart(char16_t unit) { return unit == u'*' || unit == u'+' || unit == u'?' || unit == u'{'; }

std::u16string_view Slice(std::u16string_view subject, std::size_t start, std::size_t end) {
  return subject.substr(start, end - start);
}

void AppendNumber(std::u16string& out, std::size_t value) {
  for (const char c : std::to_string(value)) out += static_cast<char16_t>(c);
}

// \xHH, which PCRE2_ALT_BSUX reads as exactly two hex digits.
void AppendHexEscape(std::u16string& out, unsigned value) {
  constexpr std::u16string_view kHex = u"0123456789ABCDEF";
  out += u"\\x";
  out += kHex[(value >> 4) & 0xF];
  out += kHex[value & 0xF];
}

// Capture groups of the whole pattern: "(" not followed by "?", outside
// classes and escapes. A class is read as the rewrite reads it.
std::size_t CountCaptureGroups(std::u16string_view pattern) {
  std::size_t count = 0;
  bool inClass = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char16_t unit = pattern[i];
    if (unit == u'\\') {
      ++i;
    } else if (inClass) {
      inClass = unit != u']';
    } else if (unit == u'[') {
      inClass = true;
      if (i + 1 < pattern.size() && pattern[i + 1] == u'^') ++i;
    } else if (unit == u'(' && (i + 1 == pattern.size() || pattern[i + 1] != u'?')) {
      ++count;
    }
  }
  return count;
}

// Reads the pattern once, left to right, and writes what PCRE2 must see.
class PatternRewrite {
 public:
  PatternRewrite(std::u16string_view pattern, bool multiline)
      : pattern_(pattern), multiline_(multiline), groups_(CountCaptureGroups(pattern)) {
    result_.pattern.reserve(pattern.size() + 16);
  }

  TranslatedPattern Run() {
    while (at_ < pattern_.size()) {
      if (inClass_) {
        ClassItem();
      } else {
        Item();
      }
    }
    return std::move(result_);
  }

 private:
  char16_t Peek(std::size_t ahead) const {
    return at_ + ahead < pattern_.size() ? pattern_[at_ + ahead] : u'\0';
  }

  void Item() {
    const char16_t unit = pattern_[at_];
    if (unit == u'\\') {
      Escape();
    } else if (unit == u'[') {
      OpenClass();
    } else if (multiline_ && unit == u'^') {
      Emit(kMultilineCaret, 1);
    } else if (multiline_ && unit == u'$') {
      Emit(kMultilineDollar, 1);
    } else {
      Copy(1);
    }
  }

  void OpenClass() {
    // "[]" matches nothing in the dialect; "[^]" matches any character.
    if (Peek(1) == u']') {
      Emit(kEmptyClass, 2);
      return;
    }
    inClass_ = true;
    lastWasSet_ = false;
    Copy(Peek(1) == u'^' ? 2 : 1);
  }

  // Inside a class the first "]" closes it, also right after "[" or "[^":
  // that is how both the dialect and PCRE2_ALLOW_EMPTY_CLASS read "[^]".
  void ClassItem() {
    const char16_t unit = pattern_[at_];
    if (unit == u']') {
      inClass_ = false;
      Copy(1);
    } else if (unit == u'\\') {
      const bool set = IsSetEscape(Peek(1));
      Escape();
      lastWasSet_ = set;
      return;
    } else if (unit == u'-' && (lastWasSet_ || (Peek(1) == u'\\' && IsSetEscape(Peek(2))))) {
      // "[\d-z]" and "[a-\d]": a range with a set at one end is a literal
      // "-" in the dialect, and an error in PCRE2.
      Emit(u"\\-", 1);
    } else {
      Copy(1);
    }
    lastWasSet_ = false;
  }

  void Escape() {
    const char16_t next = Peek(1);
    if (at_ + 1 == pattern_.size()) {
      Copy(1);  // a backslash at the end: an unusable pattern in both
    } else if (next == u'c' && !IsAsciiLetter(Peek(2))) {
      // "\c" before a non-letter (or at the end) stands for a backslash and
      // a "c"; PCRE2 would make a control character of any unit after it.
      Emit(u"\\\\", 1);
    } else if (next == u'v') {
      Emit(kVerticalTab, 2);
    } else if (next >= u'1' && next <= u'9') {
      DigitEscape();
    } else {
      // Copied as a pair, so that "\[", "\]", "\^" and "\$" never count as
      // syntax.
      Copy(2);
    }
  }

  // "\n" and "\nm": a back-reference when the pattern has that many groups
  // ("\nm" first, then "\n" followed by the digit m), else an octal escape
  // of up to three digits (two when the first is above 3, so the value stays
  // below 256), else ("\8", "\9") the digit itself. Inside a class only the
  // octal and digit readings exist.
  void DigitEscape() {
    const auto first = static_cast<std::size_t>(Peek(1) - u'0');
    if (!inClass_) {
      const bool twoDigits = IsDigit(Peek(2));
      const std::size_t both = twoDigits ? first * 10 + static_cast<std::size_t>(Peek(2) - u'0') : 0;
      if (twoDigits && both <= groups_) {
        BackReference(both, 3);
        return;
      }
      if (first <= groups_) {
        BackReference(first, 2);
        return;
      }
    }
    if (!IsOctalDigit(Peek(1))) {
      Emit(std::u16string_view(&pattern_[at_ + 1], 1), 2);
      return;
    }
    const std::size_t maxDigits = first <= 3 ? 3 : 2;
    unsigned value = 0;
    std::size_t digits = 0;
    while (digits < maxDigits && IsOctalDigit(Peek(1 + digits))) {
      value = value * 8 + static_cast<unsigned>(Peek(1 + digits) - u'0');
      ++digits;
    }
    AppendHexEscape(result_.pattern, value);
    at_ += 1 + digits;
  }

  void BackReference(std::size_t group, std::size_t length) {
    // \g{n} ends where the number ends, whatever digit follows.
    result_.pattern += u"\\g{";
    AppendNumber(result_.pattern, group);
    result_.pattern += u'}';
    at_ += length;
    // PCRE2 10.42's JIT fails a repeated back-reference to a group that has
    // not taken part ("(a)?\1+x" finds nothing in "x"); the interpreter
    // matches.
    if (at_ < pattern_.size() && IsQuantifierStart(pattern_[at_])) result_.interpreterOnly = true;
  }

  void Copy(std::size_t length) {
    result_.pattern += pattern_.substr(at_, length);
    at_ += length;
  }

  void Emit(std::u16string_view text, std::size_t consumed) {
    result_.pattern += text;
    at_ += consumed;
  }

  std::u16string_view pattern_;
  bool multiline_;
  std::size_t groups_;
  std::size_t at_ = 0;
  bool inClass_ = false;
  bool lastWasSet_ = false;  // the previous class item was \d \D \w \W \s or \S
  TranslatedPattern result_;
};

}  // namespace

TranslatedPattern TranslatePattern(std::u16string_view pattern, bool multiline) {
  return PatternRewrite(pattern, multiline).Run();
}

void AppendExpandedReplacement(std::u16string& out, std::u16string_view replacement, std::u16string_view subject,
                               std::span<const std::size_t> pairs) {
  const std::size_t groups = pairs.size() / 2 - 1;
  const std::size_t matchStart = pairs[0];
  const std::size_t matchEnd = pairs[1];
  auto appendGroup = [&](std::size_t group) {
    const std::size_t start = pairs[2 * group];
    if (start != kUnsetOffset) out += Slice(subject, start, pairs[2 * group + 1]);
  };
  for (std::size_t i = 0; i < replacement.size(); ++i) {
    const char16_t unit = replacement[i];
    if (unit != u'$' || i + 1 == replacement.size()) {
      out += unit;
      continue;
    }
    const char16_t next = replacement[i + 1];
    if (next == u'$') {
      out += u'$';
      ++i;
    } else if (next == u'&') {
      out += Slice(subject, matchStart, matchEnd);
      ++i;
    } else if (next == u'`') {
      out += subject.substr(0, matchStart);
      ++i;
    } else if (next == u'\'') {
      out += subject.substr(matchEnd);
      ++i;
    } else if (IsDigit(next)) {
      const std::size_t one = static_cast<std::size_t>(next - u'0');
      const bool hasSecond = i + 2 < replacement.size() && IsDigit(replacement[i + 2]);
      const std::size_t two = hasSecond ? one * 10 + static_cast<std::size_t>(replacement[i + 2] - u'0') : 0;
      if (hasSecond && two >= 1 && two <= groups) {
        appendGroup(two);
        i += 2;
      } else if (one >= 1 && one <= groups) {
        appendGroup(one);
        ++i;
      } else {
        out += unit;  // "$0", or a group that does not exist: literal
      }
    } else {
      out += unit;
    }
  }
}

}  // namespace morvessa::platform
