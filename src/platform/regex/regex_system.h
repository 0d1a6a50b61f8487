// The system's own regular-expression engine, where the system has one of
// this dialect (Windows: "VBScript.RegExp" through COM, regex_system_com.cpp;
// elsewhere none, regex_system_none.cpp). An engine object holds one for its
// lifetime and hands it each Execute, Replace and Test; PCRE2 runs a call the
// system engine declines, and every call of an engine without one. Internal
// to the layer; callers use regex_engine.h.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morvessa::platform {

struct SystemRegexSettings {
  std::u16string_view pattern;
  bool ignoreCase = false;
  bool multiline = false;
  bool global = false;
};

enum class SystemOutcome {
  Done,      // the system engine answered
  Failed,    // it refused the pattern or failed: the call fails
  Declined,  // it cannot be trusted with this call: PCRE2 runs it instead
};

struct SystemScan {
  SystemOutcome outcome = SystemOutcome::Failed;
  std::size_t groupCount = 0;
  // The layout of ScanResult::offsets: per match, (start, end) of the match
  // and of each group, kUnsetOffset for a group that took no part.
  std::vector<std::size_t> offsets;
};

struct SystemReplace {
  SystemOutcome outcome = SystemOutcome::Failed;
  std::u16string text;
};

class SystemRegex {
 public:
  virtual ~SystemRegex() = default;
  // The matches of the pattern in `subject` (every one with `global`, else
  // the first).
  virtual SystemScan Scan(std::u16string_view subject, const SystemRegexSettings& settings) = 0;
  // `subject` with the matches replaced, $-tokens expanded by the engine.
  virtual SystemReplace Replace(std::u16string_view subject, std::u16string_view replacement,
                                const SystemRegexSettings& settings) = 0;
};

// A system engine object for the calling thread (use it on that thread
// only); null where the system has none, where it cannot be created, or
// while the system engine is switched off.
std::shared_ptr<SystemRegex> CreateSystemRegex();

// Switches the system engine off (false) or on again for the whole process,
// so that tests can run the PCRE2 fallback where a system engine exists.
void SetSystemRegexEnabled(bool enabled);

// True when the built-in PCRE2 engine can compile a pattern.
bool Pcre2EngineUsable();

}  // namespace morvessa::platform
