// The per-user folders on Windows: the roaming and the local application
// data folders.
#include <cstdlib>

#include "platform/profile/user_folder.h"

namespace morvessa::platform {

namespace fs = std::filesystem;

fs::path UserFolder(UserFolderKind kind) {
  const wchar_t* base = ::_wgetenv(kind == UserFolderKind::Settings ? L"APPDATA" : L"LOCALAPPDATA");
  if (base == nullptr || !fs::path(base).is_absolute()) return {};
  return fs::path(base) / L"Morvessa";
}

}  // namespace morvessa::platform
