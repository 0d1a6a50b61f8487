// A fresh directory under the system's temporary directory for one test,
// removed with everything in it when the test ends; plus whole-file helpers.
// The directory itself is made in temp_directory_posix.cpp or
// temp_directory_win32.cpp.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace morvessa::testing {

class TestDirectory {
 public:
  // Throws std::runtime_error when no directory can be made.
  TestDirectory();
  ~TestDirectory();
  TestDirectory(const TestDirectory&) = delete;
  TestDirectory& operator=(const TestDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True when this process can create a file in a directory of mode 0555
// (root can), so that tests of a read-only directory know to skip. Always
// true on Windows, whose directories have no such mode.
bool ReadOnlyDirectoriesAreWritable(const std::filesystem::path& scratch);

}  // namespace morvessa::testing
