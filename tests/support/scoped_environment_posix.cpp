/*
 * Backs ScopedEnvironment with getenv, setenv and unsetenv: the header's Set and Unset save the
 * old value through Get before changing it through Put.
 */
#include <cstdlib>

#include "scoped_environment.h"

namespace morvessa::testing {

std::optional<ScopedEnvironment::Value> ScopedEnvironment::Get(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return Value(value);
}

void ScopedEnvironment::Put(const std::string& name, const std::optional<Value>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace morvessa::testing
