// The program's folders in the user's own part of the file system: where an
// installed program keeps its settings, and where every copy keeps its
// watch state.
#pragma once

#include <filesystem>
#include <system_error>

namespace morvessa::platform {

enum class UserFolderKind {
  Settings,  // $XDG_CONFIG_HOME/morvessa (~/.config/morvessa); %APPDATA%\Morvessa
  State,     // $XDG_STATE_HOME/morvessa (~/.local/state/morvessa); %LOCALAPPDATA%\Morvessa
};

// The program's per-user folder of that kind. On Linux the XDG variable
// counts only when it holds an absolute path, else the folder under $HOME
// is used; on Windows the variable must hold an absolute path. Empty when
// the environment names no such place. Not created here.
std::filesystem::path UserFolder(UserFolderKind kind);

// Creates `directory` and each missing folder above it, every new one
// readable and writable by its owner only (0700 on Linux: the folders hold
// the user's phone digits). True when `directory` is a directory afterwards
// (the empty path stands for the current directory); false with the reason
// in `error` otherwise.
bool CreateUserFolder(const std::filesystem::path& directory, std::error_code& error);

}  // namespace morvessa::platform
