#include "platform/profile/program_directory.h"

#include <system_error>

namespace morvessa::platform {

std::filesystem::path ProgramDirectory() {
  // The kernel keeps the executable's resolved path as this link; it stays
  // right when the program was started through a relative path or a link.
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return executable.parent_path();
}

std::filesystem::path InstallMarkerPath(const std::filesystem::path& programDirectory) {
  return programDirectory.parent_path() / "share" / "morvessa" / "installed";
}

}  // namespace morvessa::platform
