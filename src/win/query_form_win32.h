// The main window's controls on native Win32 controls, and the window
// operations (QueryView, and WatchWindow for watching) on them.
//
// The frame window itself (its class, its window procedure, the message
// loop) belongs to run_window_win32.cpp; this class creates the twelve
// controls inside it, places them for the monitor's DPI, and answers what
// the handlers and the window procedure ask of them.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "query/query_form_layout.h"
#include "query/query_view.h"
#include "query/repair_record.h"
#include "watch/watch_session.h"
#include "textops/text.h"
#include "win/dpi_win32.h"

namespace morvessa::win {

// Control identifiers, as WM_COMMAND reports them. None is IDOK or IDCANCEL,
// so that Enter and Esc reach no control as a click.
enum ControlId : int {
  kLotCaptionId = 100,
  kLotEditId,
  kQueryButtonId,
  kPhoneCaptionId,
  kPhoneEditId,
  kAutoQueryBoxId,
  kResultGroupId,
  kSummaryLabelId,
  kReportListId,
  kAutoRefreshBoxId,  // 自动刷新
  kLastCheckLabelId,  // "上次查询：…"
  kStatusLabelId,     // what a periodic run could not do
};

// Context menu commands of the report list.
enum ListMenuCommand : int {
  kCopyRowCommand = 1,  // "复制"
  kCopyAllCommand,      // "复制全部"
};

class Win32QueryForm final : public QueryView, public WatchWindow {
 public:
  // The client size of the main window at 96 DPI. The outer size follows
  // from whatever frame the system draws, so the controls always fit.
  static constexpr SIZE kClientSize{layout::kClientWidth, layout::kClientHeight};

  // Creates the controls in `frame` (a window created hidden), in the tab
  // order 编辑框1, 编辑框2, 按钮1, 超级列表框1, 选择框1, 自动刷新, and places
  // them for the frame's DPI. Null when a control cannot be created.
  static std::unique_ptr<Win32QueryForm> Create(HWND frame);
  ~Win32QueryForm() override;

  Win32QueryForm(const Win32QueryForm&) = delete;
  Win32QueryForm& operator=(const Win32QueryForm&) = delete;

  // QueryView.
  Text EditText(EditBox box) const override;
  void SetEditText(EditBox box, const Text& text) override;
  void SetSummaryCaption(const Text& caption) override;
  int AutoQueryTicked() const override;
  void SetAutoQueryTicked(int state) override;
  void DeleteAllRows() override;
  int AppendRow() override;
  void SetCellText(int row, int column, std::string_view text) override;
  void ShowMessage(const Text& text, const Text& title) override;

  // WatchWindow.
  void SetRowBold(int row, bool bold) override;
  void SetLastCheckCaption(const Text& caption) override;
  void SetWatchStatus(const Text& text) override;
  void SetAutoRefreshTicked(bool ticked) override;
  void BringToFront() override;
  // Fills 编辑框1's list again from `repairListSource`, when one is set.
  void RepairListChanged() override;
  bool AutoRefreshTicked() const;
  bool RowBold(int row) const;

  // True while a message box or the list's context menu is open: their own
  // message loops still hand timers to the frame.
  bool InModalLoop() const { return modalLoops_ > 0; }

  // The report list's custom drawing, sent to the list's parent: rows marked
  // bold are drawn with the bold font.
  LRESULT ListCustomDraw(const NMLVCUSTOMDRAW& draw) const;

  // Places every control, its font and the list's columns for `dpi`: every
  // size of the layout is given at 96 DPI and scaled by dpi / 96.
  void ApplyDpi(UINT dpi);

  // While a query runs: the edit boxes, the button and the check box take no
  // input and the pointer over the window shows busy; the list can still be
  // read and Esc still closes. Leaving the state gives the focus back to the
  // control that had it.
  void SetBusy(bool busy);
  bool IsBusy() const { return busy_; }

  // The report list's clipboard actions: the selected row (nothing when no
  // row is selected), and the summary line with every row.
  void CopySelectedRow() const;
  void CopyAll() const;
  // Opens the list's context menu at `screen` (the Menu key gives -1, -1:
  // then below the selected row, or at the list's top left) and runs the
  // chosen command.
  void ShowListMenu(POINT screen);

  // 编辑框1's list of remembered repairs: `source` gives its rows (set by
  // whoever keeps the repairs); SetRepairList fills it, newest first,
  // leaving the typed text alone.
  void SetRepairListSource(std::function<std::vector<RepairListItem>()> source) {
    repairListSource_ = std::move(source);
  }
  void SetRepairList(const std::vector<RepairListItem>& items);
  std::vector<Text> RepairListTexts() const;
  // The LOT of the row selected (or highlighted in the open list); none
  // when no row is.
  std::optional<Text> SelectedRepairLot() const;
  bool RepairListOpen() const;
  // True for 编辑框1, its edit part and its list.
  bool InLotBox(HWND control) const;
  // The list opened; it closed without a choice: the edit text goes back to
  // what it was when it opened.
  void RepairListOpened();
  // A box that loses the focus with its list open cancels it too: only a
  // cancel before the list has closed puts the text back.
  void RepairListCancelled();
  void RepairListClosed() { textBeforeList_.reset(); }
  void CloseRepairList();
  // Asks whether `lot` is to be forgotten (Yes/No); true for Yes.
  bool ConfirmForget(const Text& lot);

  HWND Frame() const { return frame_; }
  HWND LotBox() const { return lotEdit_; }
  HWND ReportList() const { return reportList_; }
  HWND PhoneEdit() const { return phoneEdit_; }
  HWND AutoQueryBox() const { return autoQueryBox_; }
  HWND AutoRefreshBox() const { return autoRefreshBox_; }
  HWND LastCheckLabel() const { return lastCheckLabel_; }
  HWND StatusLabel() const { return statusLabel_; }

 private:
  explicit Win32QueryForm(HWND frame) : frame_(frame) {}
  bool CreateControls();
  HWND Edit(EditBox box) const { return box == EditBox::Lot ? lotEdit_ : phoneEdit_; }
  int SelectedRow() const;

  // Makes 编辑框1's open list as wide as its widest row.
  void FitRepairListWidth();

  HWND frame_;
  HWND lotCaption_ = nullptr;
  HWND lotEdit_ = nullptr;  // 编辑框1: a drop-down box
  HWND queryButton_ = nullptr;
  HWND phoneCaption_ = nullptr;
  HWND phoneEdit_ = nullptr;
  HWND autoQueryBox_ = nullptr;
  HWND resultGroup_ = nullptr;
  HWND summaryLabel_ = nullptr;
  HWND reportList_ = nullptr;
  HWND autoRefreshBox_ = nullptr;
  HWND lastCheckLabel_ = nullptr;
  HWND statusLabel_ = nullptr;
  HFONT font_ = nullptr;      // owned: DEFAULT_GUI_FONT scaled to the DPI
  HFONT boldFont_ = nullptr;  // owned: the same in bold, for new rows

  // What the list and the summary line show, in GBK, for the clipboard.
  Text summary_;
  std::vector<ProgressEntry> rows_;
  std::vector<bool> boldRows_;  // one flag per row of the list

  int modalLoops_ = 0;
  UINT dpi_ = kBaseDpi;  // as last applied by ApplyDpi

  std::function<std::vector<RepairListItem>()> repairListSource_;
  std::vector<Text> repairLots_;  // the LOT of each row of 编辑框1's list
  std::optional<Text> textBeforeList_;

  bool busy_ = false;
  HWND focusBeforeBusy_ = nullptr;
};

}  // namespace morvessa::win
