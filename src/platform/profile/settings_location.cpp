/*
 * Chooses where settings live: beside the program unless an install marker is there, then in the
 * user's settings folder, or back beside the program when no user folder is named.
 */
#include "platform/profile/settings_location.h"

#include "platform/profile/profile_file.h"
#include "platform/profile/program_directory.h"
#include "platform/profile/user_folder.h"

namespace morvessa::platform {

std::filesystem::path SettingsDirectoryFor(const std::filesystem::path& programDirectory) {
  if (!PathExists(InstallMarkerPath(programDirectory))) return programDirectory;
  std::filesystem::path userFolder = UserFolder(UserFolderKind::Settings);
  // An empty user folder would stand for the current directory, so the program folder is kept
  // instead.
  return userFolder.empty() ? programDirectory : userFolder;
}

std::filesystem::path SettingsDirectory() { return SettingsDirectoryFor(ProgramDirectory()); }

}  // namespace morvessa::platform
