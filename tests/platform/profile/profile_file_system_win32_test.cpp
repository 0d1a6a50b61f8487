// The profile layer's file operations on Windows: the POSIX suite's checks
// that Windows can express (it has no FIFOs, modes or resource limits).
// No <windows.h> here: its macros would rename the profile functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/profile/profile_file.h"
#include "platform/profile/profile_storage.h"
#include "platform/profile/program_directory.h"
#include "support/temp_directory.h"

namespace morvessa::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TestDirectory;
using testing::WriteFileBytes;

// Buffer size passed to ReadProfileString, big enough that no value in these tests gets cut.
constexpr std::size_t kLargeBuffer = 10240;

// Collects the file names directly inside a directory and sorts them, so the comparison with an
// expected vector does not depend on iteration order; the write tests use it to show no extra file
// is left behind.
std::vector<fs::path> Entries(const fs::path& directory) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ProfileFileSystemWin32, UnusableEntriesReadAsMissingAndAreNeverRewritten) {
  TestDirectory directory;
  const fs::path folder = directory.Path() / "folder.ini";
  const fs::path binary = directory.Path() / "binary.ini";
  const fs::path large = directory.Path() / "large.ini";
  fs::create_directory(folder);
  // The nine bytes end in a NUL, which makes an otherwise valid file unusable.
  WriteFileBytes(binary, std::string("[s]\r\nk=v\0", 9));
  // The first lines hold a valid key, but kProfileFileSizeLimit semicolons of padding push the
  // file past the limit.
  WriteFileBytes(large, "[s]\r\nk=v\r\n" + std::string(kProfileFileSizeLimit, ';'));
  // Each of the three entries must read as missing, give the default and refuse a write.
  for (const fs::path& path : {folder, binary, large}) {
    EXPECT_EQ(LoadProfileFile(path).state, ProfileFileState::Unusable) << path;
    EXPECT_EQ(ReadProfileString(path, "s", "k", "default", kLargeBuffer), "default") << path;
    EXPECT_FALSE(WriteProfileString(path, "s", "k", "new")) << path;
  }
  // After the refused writes, the folder is still a folder and the binary file keeps its exact
  // nine bytes.
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(ReadFileBytes(binary), std::string("[s]\r\nk=v\0", 9));
}

TEST(ProfileFileSystemWin32, WriteReplacesTheFileAndLeavesNoTemporaryFile) {
  TestDirectory directory;
  const fs::path path = directory.Path() / "settings.ini";
  WriteFileBytes(path, "; kept\r\n[s]\r\nk=old\r\n");
  ASSERT_TRUE(WriteProfileString(path, "s", "k", "new"));
  // The comment line and the CR LF endings survive; only the value changes.
  EXPECT_EQ(ReadFileBytes(path), "; kept\r\n[s]\r\nk=new\r\n");
  // The settings file is the only entry, so the replacement leaves no temporary file beside it.
  EXPECT_EQ(Entries(directory.Path()), std::vector<fs::path>{"settings.ini"});
}

TEST(ProfileFileSystemWin32, WriteToReadOnlyFileOrMissingDirectoryFailsAndChangesNothing) {
  TestDirectory directory;
  const fs::path path = directory.Path() / "settings.ini";
  WriteFileBytes(path, "[s]\r\nk=old\r\n");
  // On Windows, taking the write permissions away sets the read-only mark.
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(path, readOnly);
  EXPECT_FALSE(WriteProfileString(path, "s", "k", "new"));
  // Gives the owner write permission again, which clears the read-only mark.
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(ReadFileBytes(path), "[s]\r\nk=old\r\n");
  EXPECT_EQ(Entries(directory.Path()), std::vector<fs::path>{"settings.ini"});

  // A write into a directory that does not exist fails and must not create that directory.
  EXPECT_FALSE(WriteProfileString(directory.Path() / "missing" / "settings.ini", "s", "k", "v"));
  EXPECT_FALSE(fs::exists(directory.Path() / "missing"));
}

TEST(ProfileFileSystemWin32, NonAsciiFileName) {
  TestDirectory directory;
  const fs::path path = directory.Path() / fs::path(u8"配置.ini");
  ASSERT_TRUE(WriteProfileString(path, "config", "k", "v"));
  // The name is built from UTF-8 but checked through its UTF-16 code points, so the file must
  // exist under its Unicode name.
  EXPECT_TRUE(fs::is_regular_file(directory.Path() / L"\u914D\u7F6E.ini"));
  EXPECT_EQ(ReadProfileString(path, "config", "k", "", kLargeBuffer), "v");
}

TEST(ProfileFileSystemWin32, DeleteRemovesFilesOnlyAndExistsSeesAnyEntry) {
  TestDirectory directory;
  const fs::path file = directory.Path() / "file.ini";
  const fs::path folder = directory.Path() / "folder.ini";
  WriteFileBytes(file, "x");
  fs::create_directory(folder);
  EXPECT_TRUE(PathExists(file));
  EXPECT_TRUE(PathExists(folder));
  EXPECT_FALSE(PathExists(directory.Path() / "missing.ini"));

  EXPECT_TRUE(DeleteFileAt(file));
  EXPECT_FALSE(PathExists(file));
  // A second delete fails because the file is already gone.
  EXPECT_FALSE(DeleteFileAt(file));
  // DeleteFileAt refuses a directory, and the directory stays.
  EXPECT_FALSE(DeleteFileAt(folder));
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST(ProgramDirectory, HoldsThisExecutable) {
  const fs::path directory = ProgramDirectory();
  EXPECT_FALSE(directory.empty());
  // No trailing backslash, so appending a file name gives exactly one separator.
  EXPECT_NE(directory.native().back(), L'\\');
  EXPECT_TRUE(fs::is_regular_file(directory / "profile_test.exe"));
}

}  // namespace
}  // namespace morvessa::platform
