// Systems without an engine of this dialect: PCRE2 runs every call.
#include "platform/regex/regex_system.h"

namespace morvessa::platform {

std::shared_ptr<SystemRegex> CreateSystemRegex() { return nullptr; }

void SetSystemRegexEnabled(bool) {}

}  // namespace morvessa::platform
