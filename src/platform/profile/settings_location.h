// Where the settings file lives. A portable copy of the program (a build
// tree, the unpacked zip, any copy without the install marker) keeps it
// beside the program, as it always has. An installed copy (the packages put
// the marker of InstallMarkerPath beside it) keeps it in the user's settings
// folder: its program folder is shared by every user and writable by none,
// or, for root, not a place for one user's settings.
#pragma once

#include <filesystem>

namespace morvessa::platform {

// The folder of the settings file for a program in `programDirectory`:
// that folder itself when no install marker is there; else
// UserFolder(UserFolderKind::Settings), or, when the environment names no
// user folder, the program's folder after all (a write there then fails
// and is told like any other). The folder may not exist yet: the writer
// creates it.
std::filesystem::path SettingsDirectoryFor(const std::filesystem::path& programDirectory);

// SettingsDirectoryFor the running program.
std::filesystem::path SettingsDirectory();

}  // namespace morvessa::platform
