// The window operations on the native controls, under Wine: what the
// handlers write must be what the controls show, in the columns as created,
// and the phone box must keep its keyboard rules.
#include "win/query_form_win32.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "query/query_command.h"
#include "watch/watch_history.h"
#include "watch/watch_repairs.h"
#include "support/temp_directory.h"
#include "support/watch_records.h"
#include "textops/gbk.h"
#include "win/clipboard_win32.h"
#include "win/phone_edit_win32.h"
#include "win/watch_controller_win32.h"
#include "win/wide_text_win32.h"

namespace morvessa::win {
namespace {

// One hidden frame for the suite; each test makes a new set of controls in
// it.
class Win32QueryFormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSW frameClass{};
    frameClass.lpfnWndProc = DefWindowProcW;
    frameClass.hInstance = GetModuleHandleW(nullptr);
    frameClass.lpszClassName = L"MorvessaTestFrame";
    RegisterClassW(&frameClass);
    frame_ = CreateWindowExW(0, L"MorvessaTestFrame", L"test", WS_OVERLAPPED | WS_CLIPCHILDREN, 0, 0, 600, 400,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  static void TearDownTestSuite() {
    if (frame_ != nullptr) DestroyWindow(frame_);
    frame_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(frame_, nullptr) << "error " << GetLastError();
    window_ = Win32QueryForm::Create(frame_);
    ASSERT_NE(window_, nullptr);
  }

  Text Cell(int row, int subItem) const {
    wchar_t buffer[512] = {};
    ListView_GetItemText(window_->ReportList(), row, subItem, buffer, 512);
    return GbkFromWide(buffer);
  }
  void Type(HWND edit, std::wstring_view keys) {
    for (wchar_t key : keys) SendMessageW(edit, WM_CHAR, key, 0);
  }
  void Paste(HWND edit, const Text& text) {
    ASSERT_TRUE(PutTextOnClipboard(frame_, text));
    SendMessageW(edit, WM_PASTE, 0, 0);
  }

  static inline HWND frame_ = nullptr;
  std::unique_ptr<Win32QueryForm> window_;
};

TEST_F(Win32QueryFormTest, EditBoxesAndCheckBoxHoldWhatIsSet) {
  // Chinese arrives intact whatever the ANSI code page; text set by the
  // program is not cut to the phone box's six bytes.
  window_->SetEditText(EditBox::Lot, Gbk("R26号"));
  window_->SetEditText(EditBox::Phone, "13579024");
  EXPECT_EQ(window_->EditText(EditBox::Lot), Gbk("R26号"));
  EXPECT_EQ(window_->EditText(EditBox::Phone), "13579024");

  for (const auto& [state, ticked] : std::vector<std::pair<int, int>>{{1, 1}, {0, 0}, {1, 1}, {2, 0}, {-1, 0}}) {
    window_->SetAutoQueryTicked(state);
    EXPECT_EQ(window_->AutoQueryTicked(), ticked) << "set " << state;
  }
}

TEST_F(Win32QueryFormTest, RecordShowsInTheColumnsAsCreatedWhateverTheirOrder) {
  // The user has dragged "过程" in front of "日期".
  int order[] = {kProgressColumn, kDateColumn};
  ASSERT_TRUE(ListView_SetColumnOrderArray(window_->ReportList(), 2, order));

  RepairRecord record;
  record.outcome = QueryOutcome::Found;
  record.content.summary = {"R2611020137", Gbk("笔记本 MV-14S"), Gbk("已寄回客户")};
  record.content.entries = {{"2026-11-02 09:41:17", Gbk("维修站已收到您的机器。")},
                            {"2026-11-03 14:05:52", Gbk("检测完成。")}};
  ShowRepairRecord(*window_, record);

  ASSERT_EQ(ListView_GetItemCount(window_->ReportList()), 2);
  EXPECT_EQ(Cell(0, kDateColumn), "2026-11-02 09:41:17");
  EXPECT_EQ(Cell(0, kProgressColumn), Gbk("维修站已收到您的机器。"));
  EXPECT_EQ(Cell(1, kProgressColumn), Gbk("检测完成。"));

  // "复制全部" copies what is shown, with Windows line ends.
  window_->CopyAll();
  ASSERT_TRUE(OpenClipboard(frame_));
  const auto* copied = static_cast<const wchar_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
  ASSERT_NE(copied, nullptr);
  const std::wstring text(copied);
  GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
  CloseClipboard();
  EXPECT_EQ(text.substr(text.find(L"\r\n")), WideFromGbk(Gbk("\r\n2026-11-02 09:41:17\t维修站已收到您的机器。\r\n"
                                                                "2026-11-03 14:05:52\t检测完成。\r\n")));

  // A new run empties the list again.
  window_->DeleteAllRows();
  EXPECT_EQ(ListView_GetItemCount(window_->ReportList()), 0);
  EXPECT_EQ(window_->AppendRow(), 0);
}

TEST_F(Win32QueryFormTest, PhoneBoxTakesSixBytesOfDigitsAndMinusFromTheKeyboard) {
  HWND phone = window_->PhoneEdit();
  Type(phone, L"12a3-4");
  EXPECT_EQ(window_->EditText(EditBox::Phone), "123-4");
  Type(phone, L"56");
  EXPECT_EQ(window_->EditText(EditBox::Phone), "123-45") << "a seventh character is refused";
  Type(phone, L"\b");
  EXPECT_EQ(window_->EditText(EditBox::Phone), "123-4") << "Backspace passes the filter";
}

TEST_F(Win32QueryFormTest, PasteIsNotFilteredButEndsAtALineBreakAndFitsSixBytes) {
  HWND phone = window_->PhoneEdit();
  struct Case {
    const char* name;
    Text clipboard;
    Text expected;
  };
  const Case cases[] = {
      {"letters", "abcdef", "abcdef"},
      {"line break ends the text", "135790\r\n", "135790"},
      {"cut to six bytes", "1357902468", "135790"},
      {"double-byte characters count two", Gbk("一二三四"), Gbk("一二三")},
      {"no half character", Gbk("12一二三"), Gbk("12一二")},
  };
  for (const Case& c : cases) {
    window_->SetEditText(EditBox::Phone, "");
    Paste(phone, c.clipboard);
    EXPECT_EQ(window_->EditText(EditBox::Phone), c.expected) << c.name;
  }
}

TEST(PhoneEditText, PrefixWithinGbkBytesKeepsSurrogatePairsWhole) {
  // A character outside the BMP takes two bytes ("??") and is never split.
  EXPECT_EQ(PrefixWithinGbkBytes(L"12\U0001F600", 4), L"12\U0001F600");
  EXPECT_EQ(PrefixWithinGbkBytes(L"12\U0001F600", 3), L"12");
  EXPECT_EQ(PrefixWithinGbkBytes(L"123456789", 6), L"123456");
  EXPECT_EQ(PrefixWithinGbkBytes(L"abc", 0), L"");
  EXPECT_EQ(FirstLine(L"12\n34"), L"12");
  EXPECT_EQ(FirstLine(L"\r\n"), L"");
}

TEST_F(Win32QueryFormTest, EverySizeScalesWithTheDpi) {
  struct Size {
    int width, height, dateColumn, columns;
  };
  auto measure = [&] {
    RECT place{};
    GetWindowRect(window_->PhoneEdit(), &place);
    return Size{place.right - place.left, place.bottom - place.top,
                ListView_GetColumnWidth(window_->ReportList(), kDateColumn),
                ListView_GetColumnWidth(window_->ReportList(), kDateColumn) +
                    ListView_GetColumnWidth(window_->ReportList(), kProgressColumn)};
  };
  window_->ApplyDpi(96);
  const Size base = measure();
  EXPECT_EQ(base.width, 144);
  EXPECT_EQ(base.height, 20);
  // 125 pixels, or wider where the font would cut a date in bold short; the
  // progress column gives up what the date column takes.
  EXPECT_GE(base.dateColumn, 125);
  EXPECT_EQ(base.columns, 525);
  window_->ApplyDpi(192);  // 200 %, as WM_DPICHANGED asks for it
  const Size doubled = measure();
  EXPECT_EQ(doubled.width, 288);
  EXPECT_EQ(doubled.height, 40);
  EXPECT_GE(doubled.dateColumn, 250);
  EXPECT_GT(doubled.dateColumn, base.dateColumn * 3 / 2) << "the date column grows with the font";
  const auto font = reinterpret_cast<HFONT>(SendMessageW(window_->PhoneEdit(), WM_GETFONT, 0, 0));
  LOGFONTW logFont{};
  ASSERT_NE(GetObjectW(font, sizeof logFont, &logFont), 0);
  LOGFONTW stock{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof stock, &stock);
  EXPECT_EQ(std::abs(logFont.lfHeight), 2 * std::abs(stock.lfHeight)) << "the font doubles too";
}

// The open list of 编辑框1 shows whole rows: it is as wide as the widest,
// a marked repair's row being wider than the box, at every DPI.
TEST_F(Win32QueryFormTest, RepairListOpensWideEnoughForItsWidestRow) {
  const HWND box = window_->LotBox();
  const Text marked = Gbk("R2611020137  ·  12条新进展");
  auto rowWidth = [&] {
    HDC dc = GetDC(box);
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)));
    const std::wstring row = WideFromGbk(marked);
    SIZE size{};
    GetTextExtentPoint32W(dc, row.data(), static_cast<int>(row.size()), &size);
    ReleaseDC(box, dc);
    return static_cast<int>(size.cx);
  };
  auto droppedWidth = [&] { return static_cast<int>(SendMessageW(box, CB_GETDROPPEDWIDTH, 0, 0)); };
  window_->ApplyDpi(96);
  window_->SetEditText(EditBox::Lot, Gbk("R26"));
  window_->SetRepairList({{Gbk("R2611150422"), Gbk("R2611150422"), false, 0}});
  EXPECT_EQ(droppedWidth(), 144) << "a short list is as wide as the box";

  window_->SetRepairList({{Gbk("R2611150422"), Gbk("R2611150422"), false, 0}, {Gbk("R2611020137"), marked, true, 12}});
  EXPECT_GT(rowWidth(), 144);
  EXPECT_GE(droppedWidth(), rowWidth() + 2 * GetSystemMetrics(SM_CXEDGE));
  window_->ApplyDpi(192);  // the font doubles; the list follows it
  EXPECT_GE(droppedWidth(), rowWidth() + 4 * GetSystemMetrics(SM_CXEDGE));
  EXPECT_EQ(window_->EditText(EditBox::Lot), Gbk("R26")) << "filling the list leaves the typed text alone";
}

TEST_F(Win32QueryFormTest, BusyWindowTakesNoInputButTheList) {
  window_->SetBusy(true);
  EXPECT_FALSE(IsWindowEnabled(window_->PhoneEdit()));
  EXPECT_TRUE(IsWindowEnabled(window_->ReportList()));
  window_->SetBusy(false);
  EXPECT_TRUE(IsWindowEnabled(window_->PhoneEdit()));
}

TEST_F(Win32QueryFormTest, WatchingControlsFollowTheBoxAndNewRowsDrawBold) {
  EXPECT_EQ(GetNextDlgTabItem(frame_, window_->AutoQueryBox(), FALSE), window_->AutoRefreshBox());
  window_->SetAutoRefreshTicked(true);
  EXPECT_TRUE(window_->AutoRefreshTicked());
  window_->SetLastCheckCaption(Gbk("上次查询：12-11 14:05"));
  EXPECT_EQ(WindowTextGbk(window_->LastCheckLabel()), Gbk("上次查询：12-11 14:05"));
  window_->SetWatchStatus(Gbk("无法连接到服务器。"));
  EXPECT_EQ(WindowTextGbk(window_->StatusLabel()), Gbk("无法连接到服务器。"));

  window_->AppendRow();
  window_->AppendRow();
  window_->SetRowBold(1, true);
  window_->SetRowBold(7, true);  // no such row: ignored
  EXPECT_FALSE(window_->RowBold(0));
  EXPECT_TRUE(window_->RowBold(1));

  // The list asks its parent how to draw each row: the bold one gets a bold
  // font in its device context.
  HDC dc = GetDC(window_->ReportList());
  auto drawRow = [&](int row) {
    NMLVCUSTOMDRAW draw{};
    draw.nmcd.hdr.hwndFrom = window_->ReportList();
    draw.nmcd.hdr.code = NM_CUSTOMDRAW;
    draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    draw.nmcd.hdc = dc;
    draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const LRESULT result = SendMessageW(GetParent(window_->ReportList()), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&draw));
    LOGFONTW font{};
    GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font);
    return std::make_pair((result & CDRF_NEWFONT) != 0, font.lfWeight);
  };
  EXPECT_EQ(drawRow(1), std::make_pair(true, LONG{FW_BOLD}));
  EXPECT_FALSE(drawRow(0).first);
  ReleaseDC(window_->ReportList(), dc);

  window_->DeleteAllRows();
  window_->AppendRow();
  EXPECT_FALSE(window_->RowBold(0)) << "a new list starts plain";
}

// The Windows side of watching, driven by the frame messages it handles: a
// click on 自动刷新, its timer, and the record its worker posts back.
TEST_F(Win32QueryFormTest, APeriodicRunFetchesOnItsWorkerAndMarksTheNewRow) {
  struct Notifier : WatchNotifier {
    bool Connect(Text&) override { return true; }
    void NotifyNewEntries(const Text& lot, const ProgressEntry& newest, std::size_t count) override {
      told.push_back(NotificationTitle(lot, count) + "|" + newest.progress);
    }
    void SetClickHandler(std::function<void()>) override {}
    std::vector<Text> told;
  } notifier;
  const RepairRecord record = testing::FoundRecord({testing::kReceived});

  testing::TestDirectory directory;
  WatchSchedule::TimePoint now{};
  std::vector<Text> asked;
  WatchSetup setup;
  setup.statePath = directory.Path() / "watch-state";
  setup.url = [](const Text& lot, const Text& phone) { return lot + "/" + phone; };
  setup.fetch = [&](const Text& url, const CancelToken&) {
    asked.push_back(url);  // the test thread waits meanwhile
    RepairRecord answer = record;
    answer.content.entries.Append(testing::kRepaired);
    return answer;
  };
  setup.notifier = &notifier;
  setup.clock = [&] { return now; };
  setup.spread = [] { return 0.0; };
  Win32WatchController controller(setup, *window_, [] { return false; });

  ShowRepairRecord(*window_, record);
  controller.QueryShown("R1", "135790", record);
  window_->SetAutoRefreshTicked(true);
  ASSERT_TRUE(controller.Handle(WM_COMMAND, MAKEWPARAM(kAutoRefreshBoxId, BN_CLICKED), 0));
  EXPECT_FALSE(controller.Handle(WM_COMMAND, MAKEWPARAM(kQueryButtonId, BN_CLICKED), 0));

  controller.Handle(WM_TIMER, kWatchTimer, 0);
  EXPECT_TRUE(asked.empty()) << "not due yet";
  now += std::chrono::minutes(31);
  controller.Handle(WM_TIMER, kWatchTimer, 0);
  MSG message{};
  for (int tries = 0; tries < 500 && !PeekMessageW(&message, frame_, kWatchRecordMessage, kWatchRecordMessage, PM_REMOVE);
       ++tries) {
    Sleep(10);
  }
  ASSERT_EQ(message.message, kWatchRecordMessage);
  ASSERT_TRUE(controller.Handle(message.message, message.wParam, message.lParam));

  EXPECT_EQ(asked, std::vector<Text>{"R1/135790"});
  ASSERT_EQ(ListView_GetItemCount(window_->ReportList()), 2);
  EXPECT_FALSE(window_->RowBold(0));
  EXPECT_TRUE(window_->RowBold(1));
  EXPECT_EQ(notifier.told, std::vector<Text>{Gbk("R1 有新进展|维修完成。")});
  controller.Stop();
}

// Started again with a watch whose last check is long past: Restore shows
// that check and runs the next one at once, without waiting for a timer;
// after it the timer is armed for the next check, and only for that.
TEST_F(Win32QueryFormTest, ARestoredWatchShowsItsLastCheckAndChecksAtOnceWhenOverdue) {
  testing::TestDirectory directory;
  WatchSetup setup;
  setup.statePath = directory.Path() / "watch-state";
  ASSERT_FALSE(UpdateWatchState(setup.statePath, [](WatchState& state) {
    RecordQuery(state, "R1", "135790", {{"R1", "K", "S"}, {testing::kReceived}}, CheckTimeNow() - 3 * 3600);
    return SetWatched(state, "R1", true) == WatchRefusal::None;
  }));
  std::vector<Text> asked;
  setup.url = [](const Text& lot, const Text& phone) { return lot + "/" + phone; };
  setup.fetch = [&](const Text& url, const CancelToken&) {
    asked.push_back(url);
    return testing::FoundRecord({testing::kReceived, testing::kRepaired});
  };
  struct : WatchNotifier {
    bool Connect(Text&) override { return true; }
    void NotifyNewEntries(const Text&, const ProgressEntry&, std::size_t) override {}
    void SetClickHandler(std::function<void()>) override {}
  } notifier;
  setup.notifier = &notifier;
  Win32WatchController controller(setup, *window_, [] { return false; });

  controller.Restore();
  EXPECT_TRUE(window_->AutoRefreshTicked());
  EXPECT_EQ(window_->EditText(EditBox::Lot), "R1");
  EXPECT_EQ(window_->EditText(EditBox::Phone), "135790");
  ASSERT_EQ(ListView_GetItemCount(window_->ReportList()), 1);
  MSG message{};
  for (int tries = 0; tries < 500 && !PeekMessageW(&message, frame_, kWatchRecordMessage, kWatchRecordMessage, PM_REMOVE);
       ++tries) {
    Sleep(10);
  }
  ASSERT_EQ(message.message, kWatchRecordMessage) << "no check at once";
  ASSERT_TRUE(controller.Handle(message.message, message.wParam, message.lParam));
  EXPECT_EQ(asked, std::vector<Text>{"R1/135790"});
  ASSERT_EQ(ListView_GetItemCount(window_->ReportList()), 2);
  EXPECT_TRUE(window_->RowBold(1));
  // Nothing more is due for a while: no run starts when the timer fires.
  controller.Handle(WM_TIMER, kWatchTimer, 0);
  Sleep(50);
  EXPECT_FALSE(PeekMessageW(&message, frame_, kWatchRecordMessage, kWatchRecordMessage, PM_NOREMOVE));
  EXPECT_EQ(asked.size(), 1u);
  controller.Stop();
}

}  // namespace
}  // namespace morvessa::win
