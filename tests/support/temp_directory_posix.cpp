/*
 * Makes and removes the per-test directory with mkdtemp and chmod, and probes whether a 0555
 * directory blocks file creation for this process.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>

#include "temp_directory.h"

namespace morvessa::testing {

TestDirectory::TestDirectory() {
  // mkdtemp rewrites the trailing XXXXXX in place, so the pattern is a writable buffer and holds
  // the final name afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "morvessa-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TestDirectory::~TestDirectory() {
  std::error_code error;
  // A test may have left a directory read-only; make it removable again.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, error)) {
    // Only directories get write permission back: deleting an entry needs write access to the
    // directory holding it, not to the entry.
    if (entry.is_directory(error)) ::chmod(entry.path().c_str(), 0700);
  }
  ::chmod(path_.c_str(), 0700);
  std::filesystem::remove_all(path_, error);
}

bool ReadOnlyDirectoriesAreWritable(const std::filesystem::path& scratch) {
  const std::filesystem::path probeDirectory = scratch / "probe";
  std::filesystem::create_directory(probeDirectory);
  ::chmod(probeDirectory.c_str(), 0555);
  const std::filesystem::path probeFile = probeDirectory / "file";
  const bool writable = std::ofstream(probeFile).is_open();
  std::error_code error;
  std::filesystem::remove(probeFile, error);
  ::chmod(probeDirectory.c_str(), 0700);
  std::filesystem::remove(probeDirectory, error);
  return writable;
}

}  // namespace morvessa::testing
