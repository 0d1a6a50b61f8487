// A control's name for screen readers, given by the program instead of
// guessed by the system from the window text or the static before it.
#pragma once

#include <windows.h>

#include <string>

namespace morvessa::win {

// Subclasses `control` so that its accessible object (MSAA, OBJID_CLIENT) is
// the system's standard one with `name` as its name; every other property
// (role, value, state, place) stays the standard object's. Used for the edit
// part of a drop-down box, which has no caption before it among its
// siblings. Returns false when the subclass cannot be installed.
bool NameForScreenReaders(HWND control, std::wstring name);

}  // namespace morvessa::win
