/*
 * Reads and writes single profile entries by joining the whole-file load and atomic replacement
 * with the line-level search and edit. Each call loads the file afresh, so nothing is cached
 * between calls. A read trims the found value, strips one pair of quotes and cuts it to the
 * buffer. A write checks the entry, refuses an unusable file and rewrites the whole text.
 */
#include "platform/profile/profile_file.h"

#include <optional>

#include "platform/profile/profile_lines.h"
#include "platform/profile/profile_storage.h"

namespace morvessa::platform {

std::string ReadProfileString(const std::filesystem::path& path, std::string_view section, std::string_view key,
                       std::string_view defaultValue, std::size_t bufferSize) {
  const LoadedProfileFile file = LoadProfileFile(path);
  const std::optional<std::string_view> value = FindProfileValue(file.content, section, key);
  // The default is not a value of the file: it keeps its quotes.
  return CutToBuffer(value ? StripEnclosingQuotes(*value) : defaultValue, bufferSize);
}

bool WriteProfileString(const std::filesystem::path& path, std::string_view section, std::string_view key,
                        std::string_view value) {
  // The entry is checked before the file is loaded, so a rejected entry never touches the file.
  if (!IsWritableProfileEntry(section, key, value)) return false;
  const LoadedProfileFile file = LoadProfileFile(path);
  // A Missing file passes with empty content, so the write creates it as
  // "[section]\r\nkey=value\r\n".
  if (file.state == ProfileFileState::Unusable) return false;
  return ReplaceFileAtomically(path, SetProfileValue(file.content, section, key, value));
}

}  // namespace morvessa::platform
