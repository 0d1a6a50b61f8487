// Qt's own Chinese translations, so that its standard buttons and menus (OK,
// Cancel, the edit boxes' context menu) read in Chinese like the rest of the
// window.
#pragma once

namespace morvessa::gui {

// Loads Qt's "qtbase" translation for Simplified Chinese from Qt's
// translations directory and installs it in the running application. False
// when it is not installed (the texts then stay in English).
bool InstallQtTranslations();

}  // namespace morvessa::gui
