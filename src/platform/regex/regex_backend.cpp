// Which engine the layer hands out: the system's own, else PCRE2, else none.
#include "platform/regex/regex_engine.h"
#include "platform/regex/regex_pcre2.h"
#include "platform/regex/regex_system.h"

namespace morvessa::platform {

bool Pcre2EngineUsable() {
  static const bool usable = CompilePattern(u"a", false, false) != nullptr;
  return usable;
}

RegexBackend AvailableRegexBackend() {
  if (CreateSystemRegex()) return RegexBackend::System;
  return Pcre2EngineUsable() ? RegexBackend::Pcre2 : RegexBackend::None;
}

}  // namespace morvessa::platform
