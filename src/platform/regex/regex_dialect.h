// Where the pattern language and replacement syntax of this engine layer
// meet PCRE2: the pattern rewrite done before compiling, and the expansion of
// replacement texts.
//
// Known differences from the late-1990s ECMAScript dialect that callers write
// for. They stay because removing them would take an engine of our own; none
// of them touches the patterns this program uses.
//  1. PCRE2 accepts more syntax than the dialect: lookbehind, atomic and named
//     groups, possessive quantifiers, inline options such as (?i), \Q...\E,
//     POSIX classes such as [[:alpha:]], recursion, and start-of-pattern
//     items such as (*LIMIT_MATCH=n). A pattern the dialect rejects may run
//     here ("a(?<=a)b" finds "ab"); inside a class "[:" starts a POSIX class
//     where the dialect reads the two characters.
//  2. Escape letters: PCRE2 gives its own meaning to \A \Z \z \G \h \H \R \X
//     \K \N \p \P \e \a \o \g \k and rejects unknown letters, where the
//     dialect reads most of them as the letter itself: "\e" finds ESC here
//     and "e" there, "\q" is an unusable pattern here.
//  3. Repeated groups. The dialect empties the groups inside a repeated group
//     at the start of every iteration and drops an iteration that matches
//     the empty text; PCRE2 keeps a group's text from an earlier iteration
//     and keeps the empty last one. Group values then differ:
//     "(?:(a)|b)+" on "ab" reads group 1 as "a" here and as empty there;
//     "(a?)+" on "a" reads group 1 as empty here and as "a" there. Through a
//     back-reference this changes the whole match, not only a group:
//     "(?:(a)|b\1)+" on "ab" finds "a" here (\1 still holds "a", so "b\1"
//     fails) and "ab" there (\1 is empty in the second iteration).
//  4. The engine works in UTF mode: "." and a negated class consume a
//     surrogate pair as one character, and the scan moves past an empty
//     match by one character (two code units for a pair). The dialect counts
//     code units: "." on U+1D11E finds the pair here and each half there.
//     Code page 936 has no characters outside the BMP, so texts converted
//     from it hold no surrogates.
//  5. A subject (or pattern) holding a lone surrogate is not well-formed
//     UTF-16: Execute, Replace and Test then fail. Never the case for text
//     converted from code page 936.
//  6. Caseless matching uses Unicode simple case folding, which also matches
//     a few characters the dialect's folding may not ("k" with U+212A
//     KELVIN SIGN).
//  7. Catastrophic backtracking is bounded (regex_pcre2.cpp): the scan fails
//     instead of running for ever ("(a+)+$" on forty "a" and a "c").
//  8. "\c" inside a class before a digit or "_" is a backslash, a "c" and
//     that character here; later ECMAScript engines read "[\c1]" as U+0011.
// Differences that the rewrite below removes:
//  - With Multiline, "^" matches at the start and after LF or CR, "$" at the
//    end and before LF or CR (PCRE2 alone knows one newline convention, and
//    its multiline "^" does not match after a final newline). Outside
//    classes they are rewritten to the lookarounds (?<![^\r\n]) and
//    (?![^\r\n]).
//  - "\v" is U+000B only (PCRE2: any vertical space).
//  - "\n" and "\nm" are back-references only when the pattern has that many
//    groups, written as \g{n} so that no following digit joins the number;
//    otherwise an octal escape: a lone "\1" finds U+0001, "(a)\2" finds "a"
//    and U+0002 (PCRE2 rejects both), "\400" finds " 0" (the dialect reads
//    at most two digits when the first is above 3; PCRE2 would find U+0100),
//    "\8" finds "8".
//  - "\c" before a non-letter is a backslash and a "c" ("\c1" finds "\c1";
//    PCRE2 would find "q").
//  - "[\d-z]" and "[a-\d]": a "-" next to \d \D \w \W \s \S in a class is a
//    literal "-" (PCRE2 rejects the range).
//  - "[]" is written as (?:[]): PCRE2 10.42 never matches an empty class
//    under ?, * or {0}, so "a[]?c" would not find "ac".
//  - "\u{41}" and "\x{41}" are "u" or "x" repeated 41 times, as the dialect
//    has no braced escapes (PCRE2_EXTRA_ALT_BSUX is left off for this); "\x4"
//    with one hex digit is "x4" in both.
// And one fault of PCRE2 10.42's JIT that the translation reports: a
// back-reference under a quantifier ("(a)?\1+x" on "x") fails under the JIT
// when its group has not taken part, so such a pattern runs on the
// interpreter.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace morvessa::platform {

struct TranslatedPattern {
  std::u16string pattern;         // what PCRE2 compiles
  bool interpreterOnly = false;   // the JIT would answer wrongly: do not JIT-compile
};

// The pattern handed to PCRE2 for a pattern of the dialect. Never fails: a
// pattern the dialect rejects gives one that PCRE2 rejects too (or, see 1
// above, accepts).
TranslatedPattern TranslatePattern(std::u16string_view pattern, bool multiline);

// Appends `replacement` to `out` for one match, expanding $1..$99 (the group;
// empty when it took no part), $& (the match), $` (the text before it), $'
// (the text after it) and $$ (one dollar). "$nn" takes two digits when that
// group exists, else one digit when that group exists; any other "$" stands
// for itself. `pairs` holds (start, end) of the match, then of each group,
// with kUnsetOffset for a group that took no part.
void AppendExpandedReplacement(std::u16string& out, std::u16string_view replacement, std::u16string_view subject,
                               std::span<const std::size_t> pairs);

}  // namespace morvessa::platform
