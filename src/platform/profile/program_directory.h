// The directory that holds the running program's executable file, and the
// mark an installed copy of the program carries.
#pragma once

#include <filesystem>

namespace morvessa::platform {

// The executable's directory, absolute, without a trailing separator (except
// for "/" itself). The empty path when the system cannot tell, which callers
// then treat as the current directory.
std::filesystem::path ProgramDirectory();

// Where the packages (the Debian package, the Windows installer, `cmake
// --install`) put the file that marks a program in `programDirectory` as
// installed rather than portable: PREFIX/share/morvessa/installed for a
// program in PREFIX/bin on Linux (the bin folder holds programs only), the
// file "installed" beside the program on Windows. Its contents do not
// matter.
std::filesystem::path InstallMarkerPath(const std::filesystem::path& programDirectory);

}  // namespace morvessa::platform
