/*
 * Backs ScopedEnvironment on Windows with the wide-character _wgetenv and _wputenv_s, so path
 * values keep their native characters.
 */
#include <cstdlib>

#include "scoped_environment.h"

namespace morvessa::testing {
namespace {

// Widens each byte to one wchar_t, which keeps only ASCII names intact.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace

std::optional<ScopedEnvironment::Value> ScopedEnvironment::Get(const std::string& name) {
  const wchar_t* value = ::_wgetenv(Wide(name).c_str());
  if (value == nullptr) return std::nullopt;
  return Value(value);
}

void ScopedEnvironment::Put(const std::string& name, const std::optional<Value>& value) {
  // An empty value removes the variable.
  ::_wputenv_s(Wide(name).c_str(), value ? value->c_str() : L"");
}

}  // namespace morvessa::testing
