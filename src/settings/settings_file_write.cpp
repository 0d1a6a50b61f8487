/*
 * Writes several keys of one profile section in a single replacement: it checks every entry, loads
 * the file, applies each value to its text in order, then replaces the whole file at once.
 */
#include "settings/settings_file_write.h"

#include "platform/profile/profile_lines.h"
#include "platform/profile/profile_storage.h"

namespace morvessa {

bool WriteProfileStrings(const std::filesystem::path& path, std::string_view section, const ProfileEntries& entries) {
  for (const auto& [key, value] : entries) {
    // Every entry is checked before the file is read, so one unwritable entry leaves the file
    // untouched.
    if (!platform::IsWritableProfileEntry(section, key, value)) return false;
  }
  const platform::LoadedProfileFile file = platform::LoadProfileFile(path);
  if (file.state == platform::ProfileFileState::Unusable) return false;
  Text content = file.content;
  for (const auto& [key, value] : entries) content = platform::SetProfileValue(content, section, key, value);
  // One replacement for all entries, so no partial write is left behind.
  return platform::ReplaceFileAtomically(path, content);
}

}  // namespace morvessa
