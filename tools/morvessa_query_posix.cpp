// morvessa-query on POSIX: the arguments arrive as UTF-8 bytes and the output
// goes to the standard streams as it is. See --help.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/query_client.h"

namespace {

class StdioOutput : public morvessa::tools::ClientOutput {
 public:
  void Out(std::string_view utf8) override { std::fwrite(utf8.data(), 1, utf8.size(), stdout); }
  void Err(std::string_view utf8) override { std::fwrite(utf8.data(), 1, utf8.size(), stderr); }
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  StdioOutput output;
  return morvessa::tools::RunQueryClient(args, output);
}
