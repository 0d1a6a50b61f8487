// Where the settings file lives: beside a portable program, in the user's
// settings folder for an installed one; and the per-user folders themselves.
#include "platform/profile/settings_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile/program_directory.h"
#include "platform/profile/user_folder.h"
#include "support/scoped_environment.h"
#include "support/temp_directory.h"

namespace morvessa::platform {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::TestDirectory;
using testing::WriteFileBytes;

// A program folder inside a scratch folder; the user's folders are
// elsewhere in the same scratch folder.
struct ProgramLayout {
  TestDirectory scratch;
  fs::path program = scratch.Path() / "prefix" / "bin";
  fs::path user = scratch.Path() / "user";

  ProgramLayout() { fs::create_directories(program); }
  void MarkInstalled() const {
    const fs::path marker = InstallMarkerPath(program);
    fs::create_directories(marker.parent_path());
    WriteFileBytes(marker, "");
  }
};

// An environment for UserFolder: variable -> value below the user folder
// ("" removes the variable). Every variable of the platform is set or
// removed, so that the test machine's own values play no part.
struct EnvironmentCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> variables;
  UserFolderKind kind;
  std::string expected;  // below the user folder; "" for no folder
};

#ifdef _WIN32
const std::vector<std::string> kVariables = {"APPDATA", "LOCALAPPDATA"};
const std::vector<EnvironmentCase> kEnvironmentCases = {
    {"SettingsInRoamingData", {{"APPDATA", "roaming"}}, UserFolderKind::Settings, "roaming/Morvessa"},
    {"StateInLocalData", {{"APPDATA", "roaming"}, {"LOCALAPPDATA", "local"}}, UserFolderKind::State, "local/Morvessa"},
    {"NoRoamingData", {{"LOCALAPPDATA", "local"}}, UserFolderKind::Settings, ""},
};
#else
const std::vector<std::string> kVariables = {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "HOME"};
const std::vector<EnvironmentCase> kEnvironmentCases = {
    {"ConfigHome", {{"XDG_CONFIG_HOME", "xdg-config"}, {"HOME", "home"}}, UserFolderKind::Settings,
     "xdg-config/morvessa"},
    {"ConfigUnderHome", {{"HOME", "home"}}, UserFolderKind::Settings, "home/.config/morvessa"},
    {"StateHome", {{"XDG_STATE_HOME", "xdg-state"}, {"XDG_CONFIG_HOME", "xdg-config"}}, UserFolderKind::State,
     "xdg-state/morvessa"},
    {"StateUnderHome", {{"HOME", "home"}}, UserFolderKind::State, "home/.local/state/morvessa"},
    {"NoHome", {{"XDG_STATE_HOME", "xdg-state"}}, UserFolderKind::Settings, ""},
};
#endif

// Sets the case's variables to absolute paths below `base`, removes the rest.
void ApplyEnvironment(ScopedEnvironment& environment, const EnvironmentCase& test, const fs::path& base) {
  for (const std::string& variable : kVariables) environment.Unset(variable);
  for (const auto& [variable, value] : test.variables) environment.Set(variable, base / value);
}

fs::path Expected(const EnvironmentCase& test, const fs::path& base) {
  return test.expected.empty() ? fs::path() : (base / fs::path(test.expected).make_preferred());
}

TEST(UserFolder, FollowsTheEnvironment) {
  TestDirectory scratch;
  for (const EnvironmentCase& test : kEnvironmentCases) {
    SCOPED_TRACE(test.name);
    ScopedEnvironment environment;
    ApplyEnvironment(environment, test, scratch.Path());
    EXPECT_EQ(UserFolder(test.kind), Expected(test, scratch.Path()));
  }
}

#ifndef _WIN32
TEST(UserFolder, IgnoresARelativeXdgVariable) {
  TestDirectory scratch;
  ScopedEnvironment environment;
  environment.Set("XDG_CONFIG_HOME", "relative/config");
  environment.Set("HOME", scratch.Path());
  EXPECT_EQ(UserFolder(UserFolderKind::Settings), scratch.Path() / ".config" / "morvessa");
}
#endif

TEST(SettingsLocation, PortableCopyKeepsItsSettingsBesideIt) {
  const ProgramLayout layout;
  for (const EnvironmentCase& test : kEnvironmentCases) {
    SCOPED_TRACE(test.name);
    ScopedEnvironment environment;
    ApplyEnvironment(environment, test, layout.user);
    EXPECT_EQ(SettingsDirectoryFor(layout.program), layout.program);
  }
}

TEST(SettingsLocation, InstalledCopyUsesTheUsersSettingsFolder) {
  const ProgramLayout layout;
  layout.MarkInstalled();
  for (const EnvironmentCase& test : kEnvironmentCases) {
    if (test.kind != UserFolderKind::Settings) continue;
    SCOPED_TRACE(test.name);
    ScopedEnvironment environment;
    ApplyEnvironment(environment, test, layout.user);
    // Without a user folder the program's folder is all there is.
    const fs::path expected = Expected(test, layout.user);
    EXPECT_EQ(SettingsDirectoryFor(layout.program), expected.empty() ? layout.program : expected);
  }
}

TEST(SettingsLocation, ThisTestProgramIsPortable) {
  EXPECT_EQ(SettingsDirectory(), ProgramDirectory());
}

TEST(CreateUserFolder, MakesEveryMissingFolderForItsOwnerOnly) {
  TestDirectory scratch;
  const fs::path folder = scratch.Path() / "config" / "morvessa";
  std::error_code error;
  ASSERT_TRUE(CreateUserFolder(folder, error)) << error.message();
  EXPECT_TRUE(fs::is_directory(folder));
#ifndef _WIN32
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(folder.parent_path()).permissions(), fs::perms::owner_all);
#endif
  // An existing folder is left as it is.
  fs::permissions(folder, fs::perms::group_read, fs::perm_options::add);
  ASSERT_TRUE(CreateUserFolder(folder, error)) << error.message();
  EXPECT_TRUE(CreateUserFolder({}, error));  // the current directory
#ifndef _WIN32
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all | fs::perms::group_read);
#endif
}

TEST(CreateUserFolder, FailsWithTheReasonWhenAFileIsInTheWay) {
  TestDirectory scratch;
  WriteFileBytes(scratch.Path() / "config", "not a folder");
  for (const fs::path& folder : {scratch.Path() / "config", scratch.Path() / "config" / "morvessa"}) {
    SCOPED_TRACE(folder.string());
    std::error_code error;
    EXPECT_FALSE(CreateUserFolder(folder, error));
    EXPECT_TRUE(error);
    EXPECT_TRUE(fs::is_regular_file(scratch.Path() / "config"));
  }
}

}  // namespace
}  // namespace morvessa::platform
