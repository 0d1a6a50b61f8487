// The per-user folders on Linux: the XDG base directories.
#include <cstdlib>

#include "platform/profile/user_folder.h"

namespace morvessa::platform {

namespace fs = std::filesystem;

fs::path UserFolder(UserFolderKind kind) {
  const bool settings = kind == UserFolderKind::Settings;
  const char* xdg = std::getenv(settings ? "XDG_CONFIG_HOME" : "XDG_STATE_HOME");
  // An unset, empty or relative XDG value is skipped, so the folder never lands under the current
  // directory.
  if (xdg != nullptr && fs::path(xdg).is_absolute()) return fs::path(xdg) / "morvessa";
  const char* home = std::getenv("HOME");
  // No absolute HOME names no folder; SettingsDirectoryFor then falls back to the program folder.
  if (home == nullptr || !fs::path(home).is_absolute()) return {};
  // HOME=/home/u with kind State gives /home/u/.local/state/morvessa.
  return settings ? fs::path(home) / ".config" / "morvessa" : fs::path(home) / ".local" / "state" / "morvessa";
}

}  // namespace morvessa::platform
