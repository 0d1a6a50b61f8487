// Writing several keys of one section of a profile file at once.
#pragma once

#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "textops/text.h"

namespace morvessa {

using ProfileEntries = std::vector<std::pair<Text, Text>>;  // key, value

// Sets every key of `entries` in `section`, in their order, with the rules of
// WriteProfileString, and replaces the file in a single rename: afterwards
// the file holds either all of the new values or none of them. False, with
// the file as it was, when any entry cannot be written, the existing file is
// unusable, or the replacement fails (read-only directory, full disk).
bool WriteProfileStrings(const std::filesystem::path& path, std::string_view section, const ProfileEntries& entries);

}  // namespace morvessa
