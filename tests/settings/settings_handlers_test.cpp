// The auto-query settings handlers against a recording window and a settings
// file in a temporary directory: what each click leaves in the file and in
// the window, and what start-up does with each kind of file.
#include "settings/settings_handlers.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "query/query_command.h"
#include "support/recording_query_view.h"
#include "support/temp_directory.h"
#include "textops/gbk.h"
#include "tools/loopback_server/loopback_server.h"

namespace morvessa {
namespace {

namespace fs = std::filesystem;
using testing::Message;
using testing::ReadFileBytes;
using testing::RecordingQueryView;
using testing::TestDirectory;
using testing::WriteFileBytes;
using tools::LoopbackServer;
using tools::RecordedRequest;
using tools::Reply;

const Text kEmptyMessage = Gbk("LOT编号或电话后6位为空，下次无法自动查询");
const Text kShortPhoneMessage = Gbk("电话后6位长度错误，下次无法自动查询");
const Text kWriteFailedMessage = Gbk("无法写入设置文件“配置.ini”，自动查询设置没有保存。");
const Text kDeleteFailedMessage = Gbk("无法删除设置文件“配置.ini”，下次启动仍会自动查询。");

// The file the program writes when the box is ticked with these inputs.
Text StoredSettings(const Text& lot, const Text& phone) {
  return Gbk("[config]\r\n是否下次自动查询=1\r\nLOT编号=") + lot + Gbk("\r\n电话后6位=") + phone + "\r\n";
}

// No request may leave the machine: a query that got as far as the network
// would meet a port nobody listens on.
constexpr const char* kUnusedServer = "127.0.0.1:1";

class SettingsTest : public ::testing::Test {
 protected:
  // The window as the user left it: inputs typed, box toggled by the click.
  void Click(const Text& lot, const Text& phone, int tickedByClick) {
    window_.lot = lot;
    window_.phone = phone;
    window_.ticked = tickedByClick;
    OnAutoQueryClicked(window_, provider_);
  }

  void StartUp(const Text& server = kUnusedServer) { OnWindowCreated(window_, provider_, server); }

  std::optional<Text> FileBytes() const {
    if (!fs::is_regular_file(path_)) return std::nullopt;
    return ReadFileBytes(path_);
  }

  TestDirectory directory_;
  DirectoryProvider provider_ = [this] { return directory_.Path(); };
  fs::path path_ = SettingsFilePath(provider_);
  RecordingQueryView window_;
};

TEST_F(SettingsTest, SettingsFileLiesInTheGivenDirectory) {
  // A char8_t name: UTF-8 on every platform, whatever the ANSI code page.
  EXPECT_EQ(path_, directory_.Path() / fs::path(u8"配置.ini"));
}

// --- clicks ---------------------------------------------------------------------

TEST_F(SettingsTest, TickWithValidInputsWritesTheThreeKeysInOrder) {
  Click(Gbk("甲R2611"), "123456", 1);
  EXPECT_EQ(FileBytes(), StoredSettings(Gbk("甲R2611"), "123456"));
  EXPECT_EQ(window_.ticked, 1);
  EXPECT_TRUE(window_.messages.empty());
}

// A phone text of three double-byte characters is six bytes long: accepted.
TEST_F(SettingsTest, PhoneLengthCountsBytes) {
  Click("R1", Gbk("一二三"), 1);
  EXPECT_EQ(FileBytes(), StoredSettings("R1", Gbk("一二三")));
}

TEST_F(SettingsTest, TickRewritesStoredValuesAndKeepsTheRestOfTheFile) {
  WriteFileBytes(path_, Gbk("; 用户的备注\r\n[config]\r\nLOT编号=OLD\r\n电话后6位=654321\r\n\r\n[other]\r\nx=1\r\n"));
  Click("NEW", "123456", 1);
  EXPECT_EQ(FileBytes(), Gbk("; 用户的备注\r\n[config]\r\nLOT编号=NEW\r\n电话后6位=123456\r\n是否下次自动查询=1\r\n"
                             "\r\n[other]\r\nx=1\r\n"));
}

// Only the last tick counts.
TEST_F(SettingsTest, TickUntickTickStoresTheLatestInputs) {
  Click("FIRST", "123456", 1);
  Click("FIRST", "123456", 0);
  Click("SECOND", "654321", 1);
  EXPECT_EQ(FileBytes(), StoredSettings("SECOND", "654321"));
}

// Unticking forgets the stored query whatever the edit boxes hold: no check,
// no message, and the file is gone.
TEST_F(SettingsTest, UntickAlwaysDeletesWithoutChecks) {
  struct Case {
    const char* name;
    Text lot, phone;
  };
  for (const Case& c : {Case{"valid inputs", "R1", "123456"}, Case{"empty phone", "R1", ""},
                        Case{"both empty", "", ""}, Case{"five digits", "R1", "12345"}}) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(path_, StoredSettings("KEPT", "111111"));
    window_.messages.clear();
    Click(c.lot, c.phone, 0);
    EXPECT_FALSE(fs::exists(path_));
    EXPECT_EQ(window_.ticked, 0);
    EXPECT_TRUE(window_.messages.empty());
  }
  Click("R1", "123456", 0);  // nothing left to delete: no message either
  EXPECT_TRUE(window_.messages.empty());
}

// The three keys go in one replacement of the file: an input that cannot be
// stored (a line break in the LOT) leaves the file as it was, instead of a
// flag without the inputs it goes with.
TEST_F(SettingsTest, TickThatCannotBeStoredLeavesTheFileWholeAndSaysSo) {
  struct Case {
    const char* name;
    std::optional<Text> before;  // the file before the click; none: no file
    int tickedAfter;
  };
  for (const Case& c : {Case{"no file", std::nullopt, 0},
                        Case{"file with auto-query on", StoredSettings("OLD", "654321"), 1},
                        Case{"file with auto-query off", Gbk("[config]\r\nLOT编号=OLD\r\n"), 0}}) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove(path_, ignored);
    if (c.before) WriteFileBytes(path_, *c.before);
    window_.messages.clear();
    Click("R1\nX", "123456", 1);
    EXPECT_EQ(FileBytes(), c.before);
    EXPECT_EQ(window_.messages, (std::vector<Message>{{kWriteFailedMessage, Gbk("信息：")}}));
    EXPECT_EQ(window_.ticked, c.tickedAfter);
  }
}

// A directory in place of the file cannot be written or deleted; it says
// "no auto-query", and so does the box.
TEST_F(SettingsTest, DirectoryInPlaceOfTheFileIsToldOnTick) {
  fs::create_directory(path_);
  Click("R1", "123456", 1);
  EXPECT_EQ(window_.messages, (std::vector<Message>{{kWriteFailedMessage, Gbk("信息：")}}));
  EXPECT_EQ(window_.ticked, 0);
  window_.messages.clear();
  Click("R1", "123456", 0);
  EXPECT_TRUE(window_.messages.empty());
  EXPECT_TRUE(fs::is_directory(path_));
}

#ifndef _WIN32
// In a directory that refuses writes (as root, in a child process that has
// given up root; POSIX only, for the file modes and the child), ticking and
// unticking both fail; each is told, and the box
// shows what the kept file says. The child reports the box's state plus 2
// when exactly the expected message was shown.
class ReadOnlySettingsTest : public SettingsTest {
 protected:
  const bool asRoot_ = testing::ReadOnlyDirectoriesAreWritable(directory_.Path());

  int ClickInReadOnlyDirectory(const Text& lot, const Text& phone, int tickedByClick, const Text& message) {
    if (fs::exists(path_)) ::chmod(path_.c_str(), 0644);
    ::chmod(directory_.Path().c_str(), 0555);
    auto click = [&] {
      Click(lot, phone, tickedByClick);
      const bool told = window_.messages == std::vector<Message>{{message, Gbk("信息：")}};
      return window_.ticked + (told ? 2 : 0);
    };
    if (!asRoot_) return click();
    constexpr uid_t kNobody = 65534;
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(9);
      ::_exit(click());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
};

TEST_F(ReadOnlySettingsTest, FailedWriteAndDeleteAreToldAndTheBoxShowsTheKeptFile) {
  const Text stored = StoredSettings("KEPT", "111111");
  WriteFileBytes(path_, stored);
  EXPECT_EQ(ClickInReadOnlyDirectory("R1", "123456", 0, kDeleteFailedMessage), 2 + 1);
  EXPECT_EQ(FileBytes(), stored);
  EXPECT_EQ(ClickInReadOnlyDirectory("NEW", "123456", 1, kWriteFailedMessage), 2 + 1);
  EXPECT_EQ(FileBytes(), stored);

  ::chmod(directory_.Path().c_str(), 0700);
  fs::remove(path_);
  EXPECT_EQ(ClickInReadOnlyDirectory("NEW", "123456", 1, kWriteFailedMessage), 2 + 0);
  EXPECT_FALSE(fs::exists(path_));
}
#endif

// An installed program's settings folder does not exist before the first
// tick: the tick makes it (a file in its way is told like any failed write).
TEST_F(SettingsTest, TickMakesAMissingSettingsFolder) {
  const fs::path folder = directory_.Path() / "config" / "morvessa";
  const DirectoryProvider userFolder = [&] { return folder; };
  window_.lot = "R1";
  window_.phone = "123456";
  window_.ticked = 1;
  OnAutoQueryClicked(window_, userFolder);
  EXPECT_EQ(ReadFileBytes(SettingsFilePath(userFolder)), StoredSettings("R1", "123456"));
  EXPECT_TRUE(window_.messages.empty());

  fs::remove_all(directory_.Path() / "config");
  WriteFileBytes(directory_.Path() / "config", "");
  OnAutoQueryClicked(window_, userFolder);
  EXPECT_EQ(window_.messages, (std::vector<Message>{{kWriteFailedMessage, Gbk("信息：")}}));
  EXPECT_EQ(window_.ticked, 0);
}

TEST_F(SettingsTest, RefusedTickCreatesNoFile) {
  Click("", "123456", 1);
  EXPECT_FALSE(fs::exists(path_));
}

// --- start-up --------------------------------------------------------------------

TEST_F(SettingsTest, StartUpWithoutFileUnticksAndDoesNothingElse) {
  StartUp();
  EXPECT_EQ(window_.calls, std::vector<std::string>{"SetAutoQueryTicked 0"});
}

struct OffAtStartUp {
  const char* name;
  Text fileBytes;
};

void PrintTo(const OffAtStartUp& c, std::ostream* os) { *os << c.name; }

class SettingsOffAtStartUpTest : public SettingsTest, public ::testing::WithParamInterface<OffAtStartUp> {};

// Only a flag that reads as exactly "1" turns auto-query on; otherwise the
// box is unticked, the edit boxes stay empty and the file stays as it was.
TEST_P(SettingsOffAtStartUpTest, UnticksAndLeavesEditBoxesEmpty) {
  WriteFileBytes(path_, GetParam().fileBytes);
  StartUp();
  EXPECT_EQ(window_.calls, std::vector<std::string>{"SetAutoQueryTicked 0"});
  EXPECT_EQ(ReadFileBytes(path_), GetParam().fileBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsOffAtStartUpTest,
    ::testing::Values(OffAtStartUp{"FlagZero", Gbk("[config]\r\n是否下次自动查询=0\r\nLOT编号=R1\r\n电话后6位=123456\r\n")},
                      OffAtStartUp{"FlagTwo", Gbk("[config]\r\n是否下次自动查询=2\r\nLOT编号=R1\r\n")},
                      OffAtStartUp{"FlagZeroOne", Gbk("[config]\r\n是否下次自动查询=01\r\n")},
                      OffAtStartUp{"FlagEmpty", Gbk("[config]\r\n是否下次自动查询=\r\n")},
                      OffAtStartUp{"FlagMissing", Gbk("[config]\r\nLOT编号=R1\r\n电话后6位=123456\r\n")},
                      OffAtStartUp{"FlagInOtherSection", Gbk("[other]\r\n是否下次自动查询=1\r\n")},
                      OffAtStartUp{"EmptyFile", ""},
                      OffAtStartUp{"BinaryFile", Text(Gbk("[config]\r\n是否下次自动查询=1\r\n")) + Text("\0", 1)}),
    [](const auto& info) { return std::string(info.param.name); });

// A directory of that name passes the existence test but reads as empty.
TEST_F(SettingsTest, StartUpWithDirectoryNamedLikeTheFileUnticks) {
  fs::create_directory(path_);
  StartUp();
  EXPECT_EQ(window_.calls, std::vector<std::string>{"SetAutoQueryTicked 0"});
}

// The query runs with its own checks: an empty stored LOT stops it before any
// request with the query's own message.
TEST_F(SettingsTest, StartUpWithEmptyLotTicksAndQueryAsksForTheLot) {
  WriteFileBytes(path_, StoredSettings("", "123456"));
  StartUp();
  EXPECT_EQ(window_.ticked, 1);
  EXPECT_EQ(window_.lot, "");
  EXPECT_EQ(window_.phone, "123456");
  EXPECT_EQ(window_.messages, (std::vector<Message>{{Gbk("请输入LOT编号"), Gbk("错误")}}));
}

// Flag on: the box is ticked and the edit boxes are filled before the query
// runs, and the query asks the server for the stored LOT and phone digits.
TEST_F(SettingsTest, StartUpWithFlagOnFillsInputsAndRunsTheQuery) {
  LoopbackServer server([](const RecordedRequest&) {
    const Text page = NotFoundAnswer();
    return Reply{"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=gb2312\r\nContent-Length: " +
                 std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page};
  });
  // Blanks and quotes around a value are not part of it.
  WriteFileBytes(path_, Gbk("[Config]\r\n是否下次自动查询 = \"1\"\r\nLOT编号= R2611020137 \r\n电话后6位=123456"));

  StartUp("127.0.0.1:" + std::to_string(server.Port()));

  EXPECT_EQ(window_.ticked, 1);
  EXPECT_EQ(window_.lot, "R2611020137");
  EXPECT_EQ(window_.phone, "123456");
  const std::vector<std::string> firstCalls(window_.calls.begin(), window_.calls.begin() + 4);
  EXPECT_EQ(firstCalls, (std::vector<std::string>{"SetAutoQueryTicked 1", "SetEditText Lot", "SetEditText Phone",
                                                  "DeleteAllRows"}));
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].requestLine,
            "GET /RmaTrace/GK_Search_hasee.Asp?LOT=R2611020137&Type=Tel&Param=123456 HTTP/1.1");
  EXPECT_EQ(window_.messages.size(), 1u);  // the query's "not found" message
}

// Ticking and starting again: the stored inputs come back as typed.
TEST_F(SettingsTest, TickedInputsComeBackAtTheNextStart) {
  Click(Gbk("甲R1"), Gbk("一二三"), 1);
  RecordingQueryView nextStart;
  OnWindowCreated(nextStart, provider_, kUnusedServer);
  EXPECT_EQ(nextStart.ticked, 1);
  EXPECT_EQ(nextStart.lot, Gbk("甲R1"));
  EXPECT_EQ(nextStart.phone, Gbk("一二三"));
}

}  // namespace
}  // namespace morvessa
