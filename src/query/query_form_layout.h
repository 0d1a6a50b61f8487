// The query window as both windows build it: the title, the size, each
// control's name, caption and place, the report list's columns and menu,
// the start-up progress window and the delay before it shows, and the
// message when the window cannot be made.
//
// Places are pixels at 96 DPI, relative to the client area of the control's
// parent: the result group's for the summary line and the list, the main
// window's for every other control. Texts are UTF-8 (the source's
// encoding); each window converts them for its toolkit.
#pragma once

#include <chrono>

namespace morvessa::layout {

struct Rect {
  int left, top, width, height;
};

// A control: its name (the accessible object name screen readers and tests
// find it by), its caption (empty: none) and its place.
struct Control {
  const char* name;
  const char* caption;
  Rect place;
};

inline constexpr char kWindowTitle[] = "Morvessa(Ostrelle ID:tervolin)";

// The outer size, frame and caption included, and the client area it leaves
// with a 3-pixel fixed frame and a 23-pixel caption bar. A window whose
// system draws another frame sizes the frame around the client area, so
// that the controls always fit.
inline constexpr int kOuterWidth = 552;
inline constexpr int kOuterHeight = 361;
inline constexpr int kClientWidth = 546;
inline constexpr int kClientHeight = 332;

inline constexpr Control kLotCaption{"标签2", "LOT编号：", {20, 16, 56, 24}};
inline constexpr Control kLotEdit{"编辑框1", "", {86, 16, 144, 20}};
inline constexpr Control kQueryButton{"按钮1", "查询", {246, 25, 80, 32}};
inline constexpr Control kPhoneCaption{"标签3", "电话后6位：", {14, 48, 72, 24}};
inline constexpr Control kPhoneEdit{"编辑框2", "", {86, 49, 144, 20}};
inline constexpr Control kAutoQueryBox{"选择框1", "下次启动软件自动查询", {86, 80, 144, 24}};
inline constexpr Control kResultGroup{"分组框1", "Dunmarrow", {6, 112, 538, 216}};
inline constexpr Control kSummaryLabel{"标签1", "", {8, 15, 520, 24}};       // in kResultGroup
inline constexpr Control kReportList{"超级列表框1", "", {4, 46, 530, 162}};  // in kResultGroup
// Watching, in the free area right of the button and the auto-query box.
inline constexpr Control kAutoRefreshBox{"选择框2", "自动刷新", {246, 80, 100, 24}};
// Two lines: when the shown data was fetched, and when it is checked next.
inline constexpr Control kLastCheckLabel{"标签4", "", {340, 8, 196, 36}};
// Two lines, down to the row of the check boxes: a failed check's sentence
// is longer than one line of this width.
inline constexpr Control kStatusLabel{"标签5", "", {340, 46, 196, 34}};

// The report list: what screen readers call it, its column headers (widths
// in query/report_columns.h) and its context menu.
inline constexpr char kReportListAccessibleName[] = "查询结果";
inline constexpr char kDateColumnCaption[] = "日期";
inline constexpr char kProgressColumnCaption[] = "过程";
inline constexpr char kCopyRowCaption[] = "复制";
inline constexpr char kCopyAllCaption[] = "复制全部";

// The small window that shows while a start-up query takes longer than
// kProgressDelay (the main window stays hidden until that query ends): the
// text and a button that stops the query. A quick start-up query shows no
// window at all.
inline constexpr std::chrono::milliseconds kProgressDelay{500};
inline constexpr int kProgressClientWidth = 260;
inline constexpr int kProgressClientHeight = 80;
inline constexpr Control kProgressText{"", "正在查询…", {12, 12, 236, 20}};
inline constexpr Control kProgressCancel{"", "取消", {172, 44, 76, 26}};
// The program's name alone, for a window that must not be taken for the
// main window by its title.
inline constexpr char kProgramName[] = "Morvessa";

// The message when the main window cannot be created; the program then ends.
inline constexpr char kCreationFailureText[] = "无法创建主窗口，程序将退出。";
inline constexpr char kCreationFailureTitle[] = "错误";

}  // namespace morvessa::layout
