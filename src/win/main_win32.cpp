// morvessa.exe: the repair-tracking window on Windows.
//
// Start-up order: the current directory becomes the program's directory, OLE
// is initialised on this thread, the window is created hidden, the settings
// are read, the start-up query runs to its end when auto-query is on, then
// the window is shown and messages are handled until it closes.
#include <windows.h>
#include <ole2.h>

#include <filesystem>
#include <system_error>

#include "query/query_command.h"
#include "watch/watch_history.h"
#include "watch/watch_session.h"
#include "app/standard_window_handlers.h"
#include "platform/profile/program_directory.h"
#include "platform/profile/settings_location.h"
#include "win/run_window_win32.h"

namespace {

// OLE for the window thread, for the life of the window.
class OleScope {
 public:
  OleScope() : initialised_(SUCCEEDED(OleInitialize(nullptr))) {}
  ~OleScope() {
    if (initialised_) OleUninitialize();
  }
  OleScope(const OleScope&) = delete;
  OleScope& operator=(const OleScope&) = delete;

 private:
  bool initialised_;
};

}  // namespace

// The program takes nothing from the command line.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Anything relative is found beside the program, whatever directory the
  // program was started from.
  const std::filesystem::path programDirectory = morvessa::platform::ProgramDirectory();
  if (!programDirectory.empty()) {
    std::error_code ignored;
    std::filesystem::current_path(programDirectory, ignored);
  }
  const OleScope ole;

  const morvessa::Text server = morvessa::QueryServerFromEnvironment();
  const morvessa::DirectoryProvider settingsDirectory = [] { return morvessa::platform::SettingsDirectory(); };
  const morvessa::WindowHandlers handlers = morvessa::StandardWindowHandlers(server, settingsDirectory);
  // Watching keeps its state in the user's local application data.
  morvessa::WatchSetup watch;
  watch.statePath = morvessa::DefaultWatchStatePath();
  watch.url = [&server](const morvessa::Text& lot, const morvessa::Text& phone) {
    return morvessa::QueryUrl(server, lot, phone);
  };
  watch.fetch = handlers.fetchRecord;
  return morvessa::win::RunWin32Window(handlers, &watch);
}
