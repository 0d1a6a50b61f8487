// The report list's two columns, "日期" and "过程", as both windows make
// them: their widths at 96 DPI. Where the font would cut a date and time
// short (in bold, for a new entry), a window widens the date column and
// takes the difference off the progress column, so that the two still fill
// the same width and the list needs no horizontal scroll bar.
#pragma once

namespace morvessa {

inline constexpr int kDateColumnWidth = 125;
inline constexpr int kProgressColumnWidth = 400;

// The widest date and time a progress entry shows, for measuring.
inline constexpr char kWidestDateText[] = "0000-00-00 00:00:00";

}  // namespace morvessa
