#include "platform/profile/program_directory.h"

#include <windows.h>

#include <string>

namespace morvessa::platform {

std::filesystem::path ProgramDirectory() {
  // GetModuleFileNameW cuts a long path to the buffer and says so by filling
  // it completely; grow until the whole path fits (32767 is the longest
  // path Windows has).
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
  return std::filesystem::path(buffer).parent_path();
}

std::filesystem::path InstallMarkerPath(const std::filesystem::path& programDirectory) {
  return programDirectory / L"installed";
}

}  // namespace morvessa::platform
