// The profile-file format against its contract in
// platform/profile/profile_lines.h, on any file content: a written value
// reads back, writing one key leaves every other key's value alone, writing
// the same value twice changes nothing, and a cut value fits its buffer.
#include "fuzz_support.h"
#include "platform/profile/profile_lines.h"
#include "textops/text.h"

namespace morvessa {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool SameEntry(std::string_view section, std::string_view key, std::string_view otherSection,
               std::string_view otherKey) {
  return EqualsIgnoringAsciiCase(TrimBlanks(section), TrimBlanks(otherSection)) &&
         EqualsIgnoringAsciiCase(TrimBlanks(key), TrimBlanks(otherKey));
}

}  // namespace
}  // namespace morvessa

// Flags: the buffer size for the cut. Fields: file content, section, key,
// value, then two more section/key pairs whose values must not change.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvessa;
  using namespace morvessa::platform;
  const fuzz::FuzzInput input = fuzz::SplitInput(data, size, 8);
  const Text& content = input.fields[0];
  const Text& section = input.fields[1];
  const Text& key = input.fields[2];
  const Text& value = input.fields[3];

  const std::size_t bufferSize = input.flags;
  const Text cut = CutToBuffer(value, bufferSize);
  FUZZ_CHECK(value.compare(0, cut.size(), cut) == 0);
  FUZZ_CHECK(bufferSize == 0 ? cut.empty() : cut.size() < bufferSize);
  // Whole characters only, and as many as the buffer holds.
  std::size_t boundary = 0;
  while (boundary < cut.size()) boundary += fuzz::CharacterLength(value, boundary);
  FUZZ_CHECK(boundary == cut.size());
  if (cut.size() < value.size()) FUZZ_CHECK(cut.size() + fuzz::CharacterLength(value, cut.size()) >= bufferSize);

  if (!IsWritableProfileEntry(section, key, value)) return 0;
  const Text written = SetProfileValue(content, section, key, value);
  const std::optional<std::string_view> readBack = FindProfileValue(written, section, key);
  FUZZ_CHECK(readBack && *readBack == TrimBlanks(value));
  FUZZ_CHECK(SetProfileValue(written, section, key, value) == written);

  for (std::size_t pair = 4; pair + 1 < input.fields.size(); pair += 2) {
    const Text& otherSection = input.fields[pair];
    const Text& otherKey = input.fields[pair + 1];
    if (SameEntry(section, key, otherSection, otherKey)) continue;
    FUZZ_CHECK(FindProfileValue(written, otherSection, otherKey) == FindProfileValue(content, otherSection, otherKey));
  }
  return 0;
}
