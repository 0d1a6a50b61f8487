// Where the command-line client writes: UTF-8 text for standard output and
// standard error. Each platform's entry point supplies one that writes where
// its standard streams go; the tests supply their own.
#pragma once

#include <string_view>

namespace morvessa::tools {

class ClientOutput {
 public:
  virtual ~ClientOutput() = default;
  virtual void Out(std::string_view utf8) = 0;
  virtual void Err(std::string_view utf8) = 0;
};

}  // namespace morvessa::tools
