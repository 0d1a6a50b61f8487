// What screen readers are told of the window's own widgets, where Qt's
// standard answer would mislead them:
//   - the main form is a window (Qt calls a plain top-level widget a
//     client area);
//   - a SingleLineLabel is a text label named by exactly its text: an empty
//     label has no name (Qt would lend it the title of the group box it sits
//     in), and a caption is the label of its buddy, the edit box it names.
#pragma once

namespace morvessa::gui {

// Installs the interfaces once per process; later calls do nothing. Call
// before the first of those widgets is created.
void InstallAccessibleControls();

}  // namespace morvessa::gui
