#include <windows.h>

#include <random>
#include <stdexcept>
#include <string>

#include "temp_directory.h"

namespace morvessa::testing {

TestDirectory::TestDirectory() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::filesystem::path candidate = base / (L"morvessa-test-" + std::to_wstring(random()));
    // CreateDirectoryW fails on an existing name: the directory is ours.
    if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("CreateDirectoryW failed");
}

TestDirectory::~TestDirectory() {
  std::error_code error;
  // A test may have left a file read-only; make it removable again.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, error)) {
    ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(path_, error);
}

bool ReadOnlyDirectoriesAreWritable(const std::filesystem::path&) { return true; }

}  // namespace morvessa::testing
