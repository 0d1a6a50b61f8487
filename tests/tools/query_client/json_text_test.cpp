#include "tools/query_client/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace morvessa::tools {
namespace {

TEST(JsonStringTest, EscapesQuotesBackslashesAndControlCharacters) {
  const struct {
    std::string utf8;
    std::string json;
  } cases[] = {
      {"", "\"\""},
      {"plain 中文", "\"plain 中文\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"\n\r\t", "\"\\n\\r\\t\""},
      {std::string("\0\x1f\x7f", 3), "\"\\u0000\\u001f\\u007f\""},
      {"\x80\xFF", "\"\x80\xFF\""},  // bytes of 0x80 and more are copied as they are
  };
  for (const auto& [utf8, json] : cases) EXPECT_EQ(JsonString(utf8), json) << json;
}

// The scan for the first byte to escape goes a block at a time: the byte is
// found wherever it stands in or after a block, whatever comes before it.
TEST(JsonStringTest, EscapesAByteAtEveryPosition) {
  const std::string fillers[] = {std::string(40, 'x'), std::string(40, '\x9F'), "中文中文中文中文中文中文中文中文中文中文x"};
  const struct {
    char byte;
    std::string escaped;
  } specials[] = {{'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"}, {'\x01', "\\u0001"}, {'\x1F', "\\u001f"}, {'\x7F', "\\u007f"}};
  for (const std::string& filler : fillers) {
    EXPECT_EQ(JsonPlainPrefix(filler), filler.size());
    for (const auto& [byte, escaped] : specials) {
      for (std::size_t at = 0; at <= filler.size(); ++at) {
        std::string text = filler;
        text.insert(at, 1, byte);
        ASSERT_EQ(JsonPlainPrefix(text), at);
        ASSERT_EQ(JsonString(text), "\"" + filler.substr(0, at) + escaped + filler.substr(at) + "\"") << at;
      }
    }
  }
}

}  // namespace
}  // namespace morvessa::tools
