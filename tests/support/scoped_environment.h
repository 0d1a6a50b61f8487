// Environment variables set or removed for one test and put back as they
// were when it ends. Set on the process's own environment block, the one
// getenv (_wgetenv on Windows) reads. The set and removal live in
// scoped_environment_posix.cpp and scoped_environment_win32.cpp.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace morvessa::testing {

class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ~ScopedEnvironment();  // restores every variable changed, last change first
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  // `name` is ASCII; a path value keeps its native characters.
  void Set(const std::string& name, const std::filesystem::path& value);
  void Unset(const std::string& name);

 private:
  using Value = std::filesystem::path::string_type;
  static std::optional<Value> Get(const std::string& name);
  static void Put(const std::string& name, const std::optional<Value>& value);

  struct Saved {
    std::string name;
    std::optional<Value> value;
  };
  std::vector<Saved> saved_;
};

inline ScopedEnvironment::~ScopedEnvironment() {
  for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved) Put(saved->name, saved->value);
}

inline void ScopedEnvironment::Set(const std::string& name, const std::filesystem::path& value) {
  saved_.push_back({name, Get(name)});
  Put(name, value.native());
}

inline void ScopedEnvironment::Unset(const std::string& name) {
  saved_.push_back({name, Get(name)});
  Put(name, std::nullopt);
}

}  // namespace morvessa::testing
