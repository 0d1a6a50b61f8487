// The auto-query settings: the click handler of the check box 选择框1 and the
// created-event handler of the main window.
#pragma once

#include <filesystem>
#include <functional>

#include "query/query_view.h"
#include "textops/text.h"

namespace morvessa {

// Gives the directory that holds the settings file: SettingsDirectory() in
// the program (beside it, or the user's settings folder for an installed
// copy), a temporary directory in tests.
using DirectoryProvider = std::function<std::filesystem::path()>;

// The settings file "配置.ini" in the directory `provider` gives.
std::filesystem::path SettingsFilePath(const DirectoryProvider& provider);

// The click handler, after the click has toggled the box.
//  Ticked: checks the inputs (a refusal shows its message and unticks the
//  box, leaving the file alone), then creates the settings folder when it is
//  missing and writes the three keys in one replacement of the file.
//  Unticked: deletes the settings file, whatever the edit boxes hold, without
//  a message.
// A write or delete that fails is told in a message box, and the box then
// shows the flag of the file that was kept, so that it never claims what the
// next start will not do.
void OnAutoQueryClicked(QueryView& window, const DirectoryProvider& provider);

// The start-up part of the created handler: reads the settings file; when
// auto-query is on, ticks the box, fills the edit boxes and returns true (the
// caller then runs the query); otherwise unticks the box and returns false.
bool LoadAutoQuerySettings(QueryView& window, const DirectoryProvider& provider);

// LoadAutoQuerySettings, then QueryCommand against `server` on this thread
// when auto-query is on.
void OnWindowCreated(QueryView& window, const DirectoryProvider& provider, const Text& server);

}  // namespace morvessa
