// morvessa: the repair-tracking window.
//
// Start-up order: the current directory becomes the program's directory, the
// window is created hidden, the settings are read, the start-up query runs to
// its end when auto-query is on, then the window is shown and events are
// handled until it closes.
#include <QApplication>
#include <filesystem>
#include <system_error>

#include "query/query_command.h"
#include "watch/watch_history.h"
#include "app/standard_window_handlers.h"
#include "gui/qt_translations.h"
#include "gui/run_qt_window.h"
#include "gui/watch_notifier_dbus.h"
#include "platform/profile/program_directory.h"
#include "platform/profile/settings_location.h"

int main(int argc, char* argv[]) {
  // Anything relative is found beside the program, whatever directory the
  // program was started from.
  const std::filesystem::path programDirectory = morvessa::platform::ProgramDirectory();
  if (!programDirectory.empty()) {
    std::error_code ignored;
    std::filesystem::current_path(programDirectory, ignored);
  }

  // The program takes nothing from the command line: Qt sees only the
  // program name, so that no argument changes what it does.
  int qtArgc = argc > 0 ? 1 : 0;
  char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
  QApplication application(qtArgc, qtArgv);
  // Lets the desktop match the window with morvessa.desktop and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("morvessa"));
  morvessa::gui::InstallQtTranslations();

  const morvessa::Text server = morvessa::QueryServerFromEnvironment();
  const morvessa::DirectoryProvider settingsDirectory = [] { return morvessa::platform::SettingsDirectory(); };

  const morvessa::WindowHandlers handlers = morvessa::StandardWindowHandlers(server, settingsDirectory);
  morvessa::WatchSetup watch;
  watch.statePath = morvessa::DefaultWatchStatePath();
  watch.url = [&](const morvessa::Text& lot, const morvessa::Text& phone) {
    return morvessa::QueryUrl(server, lot, phone);
  };
  watch.fetch = handlers.fetchRecord;
  morvessa::gui::DBusWatchNotifier notifier;  // connects when 自动刷新 is first ticked
  watch.notifier = &notifier;
  return morvessa::gui::RunQtWindow(handlers, &watch);
}
