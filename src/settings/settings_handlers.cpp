#include "settings/settings_handlers.h"

#include <cstddef>
#include <system_error>

#include "query/query_command.h"
#include "settings/settings_file_write.h"
#include "platform/profile/profile_file.h"
#include "platform/profile/user_folder.h"
#include "textops/gbk.h"

namespace morvessa {
namespace {

// The settings live in one section of the file; the buffer size bounds how
// much of a stored value is read back.
constexpr const char* kSection = "config";
constexpr std::size_t kValueBufferSize = 10240;

const Text& AutoQueryKey() {
  static const Text kKey = Gbk("是否下次自动查询");
  return kKey;
}
const Text& LotKey() {
  static const Text kKey = Gbk("LOT编号");
  return kKey;
}
const Text& PhoneKey() {
  static const Text kKey = Gbk("电话后6位");
  return kKey;
}

Text ReadSetting(const DirectoryProvider& provider, const Text& key) {
  return platform::ReadProfileString(SettingsFilePath(provider), kSection, key, "", kValueBufferSize);
}

// 1 when the file at the settings path turns auto-query on at the next start.
int StoredFlag(const DirectoryProvider& provider) {
  return platform::PathExists(SettingsFilePath(provider)) && ReadSetting(provider, AutoQueryKey()) == "1" ? 1 : 0;
}

// Shows why the inputs cannot be remembered and unticks the box.
void RefuseAutoQuery(QueryView& window, const Text& message) {
  window.ShowMessage(message, DefaultMessageTitle());
  window.SetAutoQueryTicked(0);
}

// Tells that the file could not be changed, and shows what the kept file says.
void ReportKeptFile(QueryView& window, const DirectoryProvider& provider, const Text& message) {
  window.ShowMessage(message, DefaultMessageTitle());
  window.SetAutoQueryTicked(StoredFlag(provider));
}

void StoreAutoQuery(QueryView& window, const DirectoryProvider& provider) {
  if (window.EditText(EditBox::Lot).empty() || window.EditText(EditBox::Phone).empty()) {
    RefuseAutoQuery(window, Gbk("LOT编号或电话后6位为空，下次无法自动查询"));
    return;
  }
  if (window.EditText(EditBox::Phone).size() < 6) {
    RefuseAutoQuery(window, Gbk("电话后6位长度错误，下次无法自动查询"));
    return;
  }
  // One replacement of the whole file: it never holds the flag without the
  // inputs it goes with.
  const ProfileEntries entries = {{AutoQueryKey(), "1"},
                                  {LotKey(), window.EditText(EditBox::Lot)},
                                  {PhoneKey(), window.EditText(EditBox::Phone)}};
  // An installed program's settings folder is made by the first tick.
  const std::filesystem::path path = SettingsFilePath(provider);
  std::error_code folderError;
  if (!platform::CreateUserFolder(path.parent_path(), folderError) ||
      !WriteProfileStrings(path, kSection, entries)) {
    ReportKeptFile(window, provider, Gbk("无法写入设置文件“配置.ini”，自动查询设置没有保存。"));
  }
}

void ForgetAutoQuery(QueryView& window, const DirectoryProvider& provider) {
  // A file that is already gone is no error; one that is still there and
  // still says "1" is.
  platform::DeleteFileAt(SettingsFilePath(provider));
  if (StoredFlag(provider) == 1) {
    ReportKeptFile(window, provider, Gbk("无法删除设置文件“配置.ini”，下次启动仍会自动查询。"));
  }
}

}  // namespace

std::filesystem::path SettingsFilePath(const DirectoryProvider& provider) {
  return provider() / std::filesystem::path(u8"配置.ini");
}

void OnAutoQueryClicked(QueryView& window, const DirectoryProvider& provider) {
  if (window.AutoQueryTicked() == 1) {
    StoreAutoQuery(window, provider);
  } else {
    ForgetAutoQuery(window, provider);
  }
}

bool LoadAutoQuerySettings(QueryView& window, const DirectoryProvider& provider) {
  // Anything of that name counts, a directory too; a directory then reads as
  // empty texts and so leaves auto-query off.
  if (!platform::PathExists(SettingsFilePath(provider))) {
    window.SetAutoQueryTicked(0);
    return false;
  }
  if (ReadSetting(provider, AutoQueryKey()) != "1") {
    window.SetAutoQueryTicked(0);
    return false;
  }
  window.SetAutoQueryTicked(1);
  window.SetEditText(EditBox::Lot, ReadSetting(provider, LotKey()));
  window.SetEditText(EditBox::Phone, ReadSetting(provider, PhoneKey()));
  return true;
}

void OnWindowCreated(QueryView& window, const DirectoryProvider& provider, const Text& server) {
  if (LoadAutoQuerySettings(window, provider)) QueryCommand(window, server);
}

}  // namespace morvessa
