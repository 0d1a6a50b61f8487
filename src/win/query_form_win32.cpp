#include "win/query_form_win32.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "query/copy_text.h"
#include "query/phone_input.h"
#include "query/query_form_layout.h"
#include "query/report_columns.h"
#include "textops/gbk.h"
#include "watch/watch_texts.h"
#include "win/accessible_name_win32.h"
#include "win/clipboard_win32.h"
#include "win/dpi_win32.h"
#include "win/phone_edit_win32.h"
#include "win/wide_text_win32.h"

namespace morvessa::win {
namespace {

// A control's place in its parent's client area at 96 DPI.
struct Placement {
  HWND Win32QueryForm::*control;
  layout::Control layout;
};


// Labels: one line, cut at the right edge, centred vertically, "&" drawn
// as it is.
constexpr DWORD kLabelStyle = WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_NOPREFIX;
// The status label wraps: a failure's sentence is longer than one line of
// the free space beside the button, and its reason comes at its end.
constexpr DWORD kWrappingLabelStyle = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
// The label of when the shown data was fetched and when it is checked next:
// two lines, each cut at the right edge (SS_CENTERIMAGE would draw one).
constexpr DWORD kTwoLineLabelStyle = WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX;
// 编辑框1: an edit box with the list of remembered repairs below it.
constexpr DWORD kLotBoxStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
// How far the open list of remembered repairs reaches below 编辑框1, at
// 96 DPI: eight rows of the usual font.
constexpr std::size_t kLotListRows = 8;
constexpr int kLotListHeight = static_cast<int>(kLotListRows) * 16 + 2;
// The open list's frame and a row's text margins, left and right, at 96 DPI.
constexpr int kLotListMargins = 2 * 1 + 2 * 4;
constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
constexpr DWORD kListExtendedStyle = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP |
                                     LVS_EX_INFOTIP | LVS_EX_SUBITEMIMAGES;

// The control with its caption from the layout; placed by ApplyDpi.
HWND CreateControl(HWND parent, DWORD exStyle, const wchar_t* className, const layout::Control& control, DWORD style,
                   int id) {
  return CreateWindowExW(exStyle, className, WideFromSource(control.caption).c_str(), style, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

// The width of `text` drawn in `font` on `window`, in pixels; none when it
// cannot be measured.
std::optional<int> TextWidth(HWND window, HFONT font, std::wstring_view text) {
  HDC dc = GetDC(window);
  if (dc == nullptr) return std::nullopt;
  const HGDIOBJ previous = SelectObject(dc, font);
  SIZE size{};
  const bool measured = GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size) != 0;
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  if (!measured) return std::nullopt;
  return static_cast<int>(size.cx);
}

// The rows of the drop-down box `box`'s list, in order.
std::vector<std::wstring> ComboRows(HWND box) {
  std::vector<std::wstring> rows;
  const LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
  for (LRESULT index = 0; index < count; ++index) {
    const LRESULT length = SendMessageW(box, CB_GETLBTEXTLEN, index, 0);
    if (length < 0) break;
    std::wstring row(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(box, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(row.data()));
    row.resize(static_cast<std::size_t>(length));
    rows.push_back(std::move(row));
  }
  return rows;
}

// The date column's width at `dpi`: kDateColumnWidth scaled, or more where
// `boldFont` would cut a date and time short (a new entry is drawn in bold;
// under another font than the system's usual one, the digits are wider).
int DateColumnWidth(HWND list, HFONT boldFont, UINT dpi) {
  const int width = Scaled(kDateColumnWidth, dpi);
  if (boldFont == nullptr) return width;
  const std::optional<int> text = TextWidth(list, boldFont, WideFromSource(kWidestDateText));
  // The list view keeps about six pixels free on each side of a cell's text.
  return text ? std::max(width, *text + Scaled(12, dpi)) : width;
}

void InsertColumn(HWND list, int index, const char* caption, int width) {
  std::wstring text = WideFromSource(caption);
  LVCOLUMNW column{};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  column.fmt = LVCFMT_LEFT;
  column.cx = width;
  column.pszText = text.data();
  column.iSubItem = index;
  ListView_InsertColumn(list, index, &column);
}

// A group box draws its frame and caption only; as the main window clips
// its children (WS_CLIPCHILDREN), nobody would paint the space between the
// controls inside it. It paints its own background in the window colour.
// As the list's parent it also receives what the list sends its parent: the
// custom drawing, and the context menu request (a right click, the Menu key
// or Shift+F10 on the list gives WM_CONTEXTMENU with the list as wParam to
// the list's parent; the group box's default handling passes it on to the
// main window naming the group box instead, under Wine at least, so the
// main window cannot tell it came from the list). The window (`data`)
// answers both.
LRESULT CALLBACK GroupBoxProc(HWND group, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* window = reinterpret_cast<Win32QueryForm*>(data);
  switch (message) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header != nullptr && window != nullptr && header->code == NM_CUSTOMDRAW &&
          header->hwndFrom == window->ReportList()) {
        return window->ListCustomDraw(*reinterpret_cast<const NMLVCUSTOMDRAW*>(lParam));
      }
      break;
    }
    case WM_CONTEXTMENU:
      if (window != nullptr && reinterpret_cast<HWND>(wParam) == window->ReportList()) {
        window->ShowListMenu(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
      }
      break;
    case WM_ERASEBKGND: {
      RECT area;
      GetClientRect(group, &area);
      FillRect(reinterpret_cast<HDC>(wParam), &area, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(group, GroupBoxProc, 0);
      break;
  }
  return DefSubclassProc(group, message, wParam, lParam);
}

}  // namespace

std::unique_ptr<Win32QueryForm> Win32QueryForm::Create(HWND frame) {
  std::unique_ptr<Win32QueryForm> window(new Win32QueryForm(frame));
  if (!window->CreateControls()) return nullptr;
  window->ApplyDpi(WindowDpi(frame));
  return window;
}

Win32QueryForm::~Win32QueryForm() {
  if (font_ != nullptr) DeleteObject(font_);
  if (boldFont_ != nullptr) DeleteObject(boldFont_);
}

bool Win32QueryForm::CreateControls() {
  // Creation order is the tab order that IsDialogMessage walks; the labels
  // and the group box are no tab stops. The group box lets the walk enter
  // it (WS_EX_CONTROLPARENT) to reach the list.
  lotCaption_ = CreateControl(frame_, 0, L"STATIC", layout::kLotCaption, kLabelStyle, kLotCaptionId);
  lotEdit_ = CreateControl(frame_, 0, L"COMBOBOX", layout::kLotEdit, kLotBoxStyle, kLotEditId);
  phoneCaption_ = CreateControl(frame_, 0, L"STATIC", layout::kPhoneCaption, kLabelStyle, kPhoneCaptionId);
  phoneEdit_ = CreateControl(frame_, WS_EX_CLIENTEDGE, L"EDIT", layout::kPhoneEdit, kEditStyle, kPhoneEditId);
  queryButton_ = CreateControl(frame_, 0, L"BUTTON", layout::kQueryButton,
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kQueryButtonId);
  resultGroup_ = CreateControl(frame_, WS_EX_CONTROLPARENT, L"BUTTON", layout::kResultGroup,
                               WS_CHILD | WS_VISIBLE | BS_GROUPBOX, kResultGroupId);
  if (resultGroup_ != nullptr) {
    summaryLabel_ = CreateControl(resultGroup_, 0, L"STATIC", layout::kSummaryLabel, kLabelStyle, kSummaryLabelId);
    reportList_ = CreateControl(resultGroup_, WS_EX_CLIENTEDGE, WC_LISTVIEWW, layout::kReportList,
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, kReportListId);
  }
  autoQueryBox_ = CreateControl(frame_, 0, L"BUTTON", layout::kAutoQueryBox,
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, kAutoQueryBoxId);
  autoRefreshBox_ = CreateControl(frame_, 0, L"BUTTON", layout::kAutoRefreshBox,
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, kAutoRefreshBoxId);
  lastCheckLabel_ =
      CreateControl(frame_, 0, L"STATIC", layout::kLastCheckLabel, kTwoLineLabelStyle, kLastCheckLabelId);
  statusLabel_ = CreateControl(frame_, 0, L"STATIC", layout::kStatusLabel, kWrappingLabelStyle, kStatusLabelId);
  for (HWND control : {lotCaption_, lotEdit_, phoneCaption_, phoneEdit_, queryButton_, resultGroup_, summaryLabel_,
                       reportList_, autoQueryBox_, autoRefreshBox_, lastCheckLabel_, statusLabel_}) {
    if (control == nullptr) return false;
  }

  // 编辑框1 takes the system's maximum; 编辑框2 six bytes and the filter.
  SendMessageW(lotEdit_, CB_LIMITTEXT, 0, 0);
  SendMessageW(phoneEdit_, EM_LIMITTEXT, kPhoneMaxBytes, 0);
  if (!InstallPhoneEditFilter(phoneEdit_)) return false;
  // A screen reader names an edit box by the caption before it. 编辑框1's
  // edit part sits inside the drop-down box, with no caption beside it, and
  // the drop-down box itself would be read by its text: both are named by
  // the caption here, and the typed LOT is the edit part's value.
  COMBOBOXINFO lotBox{};
  lotBox.cbSize = sizeof lotBox;
  const std::wstring lotCaption = WideFromSource(layout::kLotCaption.caption);
  if (!GetComboBoxInfo(lotEdit_, &lotBox) || lotBox.hwndItem == nullptr ||
      !NameForScreenReaders(lotEdit_, lotCaption) || !NameForScreenReaders(lotBox.hwndItem, lotCaption)) {
    return false;
  }
  if (!SetWindowSubclass(resultGroup_, GroupBoxProc, 0, reinterpret_cast<DWORD_PTR>(this))) return false;

  ListView_SetExtendedListViewStyle(reportList_, kListExtendedStyle);
  InsertColumn(reportList_, kDateColumn, layout::kDateColumnCaption, kDateColumnWidth);
  InsertColumn(reportList_, kProgressColumn, layout::kProgressColumnCaption, kProgressColumnWidth);
  return true;
}

void Win32QueryForm::ApplyDpi(UINT dpi) {
  static constexpr Placement kPlacements[] = {
      {&Win32QueryForm::lotCaption_, layout::kLotCaption},       {&Win32QueryForm::lotEdit_, layout::kLotEdit},
      {&Win32QueryForm::queryButton_, layout::kQueryButton},     {&Win32QueryForm::phoneCaption_, layout::kPhoneCaption},
      {&Win32QueryForm::phoneEdit_, layout::kPhoneEdit},         {&Win32QueryForm::autoQueryBox_, layout::kAutoQueryBox},
      {&Win32QueryForm::resultGroup_, layout::kResultGroup},     {&Win32QueryForm::summaryLabel_, layout::kSummaryLabel},
      {&Win32QueryForm::reportList_, layout::kReportList},       {&Win32QueryForm::autoRefreshBox_, layout::kAutoRefreshBox},
      {&Win32QueryForm::lastCheckLabel_, layout::kLastCheckLabel}, {&Win32QueryForm::statusLabel_, layout::kStatusLabel},
  };
  dpi_ = dpi;
  HFONT font = GuiFontFor(dpi);
  for (const Placement& place : kPlacements) {
    HWND control = this->*place.control;
    const layout::Rect& rect = place.layout.place;
    // A drop-down box's window reaches down over its open list.
    const int height = rect.height + (control == lotEdit_ ? kLotListHeight : 0);
    SetWindowPos(control, nullptr, Scaled(rect.left, dpi), Scaled(rect.top, dpi), Scaled(rect.width, dpi),
                 Scaled(height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT)),
                 TRUE);
  }
  // 编辑框1's edit part keeps the height of the other edit box; the box
  // draws three pixels of frame above and below it.
  SendMessageW(lotEdit_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
               Scaled(layout::kLotEdit.place.height, dpi) - 6);
  FitRepairListWidth();
  if (font_ != nullptr) DeleteObject(font_);
  font_ = font;
  if (boldFont_ != nullptr) DeleteObject(boldFont_);
  boldFont_ = GuiFontFor(dpi, true);
  InvalidateRect(reportList_, nullptr, TRUE);
  const int dateWidth = DateColumnWidth(reportList_, boldFont_, dpi);
  ListView_SetColumnWidth(reportList_, kDateColumn, dateWidth);
  ListView_SetColumnWidth(reportList_, kProgressColumn,
                          Scaled(kProgressColumnWidth, dpi) - (dateWidth - Scaled(kDateColumnWidth, dpi)));
}

Text Win32QueryForm::EditText(EditBox box) const { return WindowTextGbk(Edit(box)); }

void Win32QueryForm::SetEditText(EditBox box, const Text& text) {
  // WM_SETTEXT is neither limited by EM_LIMITTEXT nor filtered.
  SetWindowTextGbk(Edit(box), text);
}

void Win32QueryForm::SetSummaryCaption(const Text& caption) {
  summary_ = caption;
  SetWindowTextGbk(summaryLabel_, caption);
  UpdateWindow(summaryLabel_);
}

int Win32QueryForm::AutoQueryTicked() const {
  return Button_GetCheck(autoQueryBox_) == BST_CHECKED ? 1 : 0;
}

void Win32QueryForm::SetAutoQueryTicked(int state) {
  // BM_SETCHECK raises no BN_CLICKED.
  Button_SetCheck(autoQueryBox_, state == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void Win32QueryForm::DeleteAllRows() {
  ListView_DeleteAllItems(reportList_);
  rows_.clear();
  boldRows_.clear();
}

int Win32QueryForm::AppendRow() {
  const int count = ListView_GetItemCount(reportList_);
  if (count == std::numeric_limits<int>::max()) return -1;
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = count;
  item.pszText = const_cast<wchar_t*>(L"");
  const int row = ListView_InsertItem(reportList_, &item);
  if (row != count) {
    if (row >= 0) ListView_DeleteItem(reportList_, row);
    return -1;
  }
  rows_.emplace_back();
  boldRows_.push_back(false);
  return row;
}

void Win32QueryForm::SetCellText(int row, int column, std::string_view text) {
  if (row < 0 || row >= static_cast<int>(rows_.size()) || (column != kDateColumn && column != kProgressColumn)) {
    return;
  }
  // The sub-item index names the column as created, whatever order the
  // headers have been dragged into.
  std::wstring wide = WideFromGbk(text);
  ListView_SetItemText(reportList_, row, column, wide.data());
  (column == kDateColumn ? rows_[row].date : rows_[row].progress) = text;
}

void Win32QueryForm::ShowMessage(const Text& text, const Text& title) {
  ++modalLoops_;
  MessageBoxW(nullptr, WideFromGbk(text).c_str(), WideFromGbk(title).c_str(), MB_OK | MB_TASKMODAL);
  --modalLoops_;
  // The box has no owner, and the window it disabled is enabled again only
  // after the box has gone: nothing takes the activation back, and the keys
  // (Esc included) would reach no window. The window the box sat over
  // takes it back, as an owner would.
  if (IsWindowVisible(frame_) && GetActiveWindow() == nullptr) SetActiveWindow(frame_);
}

void Win32QueryForm::SetRowBold(int row, bool bold) {
  if (row < 0 || row >= static_cast<int>(boldRows_.size())) return;
  boldRows_[static_cast<std::size_t>(row)] = bold;
  ListView_RedrawItems(reportList_, row, row);
}

bool Win32QueryForm::RowBold(int row) const {
  return row >= 0 && row < static_cast<int>(boldRows_.size()) && boldRows_[static_cast<std::size_t>(row)];
}

void Win32QueryForm::SetLastCheckCaption(const Text& caption) { SetWindowTextGbk(lastCheckLabel_, caption); }

void Win32QueryForm::RepairListChanged() {
  if (repairListSource_) SetRepairList(repairListSource_());
}

void Win32QueryForm::SetRepairList(const std::vector<RepairListItem>& items) {
  // Emptying the list empties the edit part too: what the user is typing,
  // and where the caret is, are put back.
  const Text typed = WindowTextGbk(lotEdit_);
  const LRESULT selection = SendMessageW(lotEdit_, CB_GETEDITSEL, 0, 0);
  SendMessageW(lotEdit_, CB_RESETCONTENT, 0, 0);
  repairLots_.clear();
  for (const RepairListItem& item : items) {
    const std::wstring row = WideFromGbk(item.text);
    const LRESULT index = SendMessageW(lotEdit_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    if (index < 0) break;
    repairLots_.push_back(item.lot);
  }
  if (WindowTextGbk(lotEdit_) != typed) {
    SetWindowTextGbk(lotEdit_, typed);
    SendMessageW(lotEdit_, CB_SETEDITSEL, 0, MAKELPARAM(LOWORD(selection), HIWORD(selection)));
  }
  FitRepairListWidth();
}

void Win32QueryForm::FitRepairListWidth() {
  // The open list is as wide as its widest row, and never narrower than the
  // box: a marked row ("R2611020137  ·  2条新进展") is wider than 编辑框1.
  const auto font = reinterpret_cast<HFONT>(SendMessageW(lotEdit_, WM_GETFONT, 0, 0));
  const std::vector<std::wstring> rows = ComboRows(lotEdit_);
  int widest = 0;
  for (const std::wstring& row : rows) widest = std::max(widest, TextWidth(lotEdit_, font, row).value_or(0));
  // The list's frame and the margins of a row's text on both sides, and the
  // scroll bar once the rows fill more than the list's height.
  int width = widest + Scaled(kLotListMargins, dpi_);
  if (rows.size() > kLotListRows) {
    width += MulDiv(GetSystemMetrics(SM_CXVSCROLL), static_cast<int>(dpi_), static_cast<int>(SystemDpi()));
  }
  width = std::max(width, Scaled(layout::kLotEdit.place.width, dpi_));
  SendMessageW(lotEdit_, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
}

std::vector<Text> Win32QueryForm::RepairListTexts() const {
  std::vector<Text> texts;
  for (const std::wstring& row : ComboRows(lotEdit_)) texts.push_back(GbkFromWide(row));
  return texts;
}

std::optional<Text> Win32QueryForm::SelectedRepairLot() const {
  const LRESULT index = SendMessageW(lotEdit_, CB_GETCURSEL, 0, 0);
  if (index < 0 || static_cast<std::size_t>(index) >= repairLots_.size()) return std::nullopt;
  return repairLots_[static_cast<std::size_t>(index)];
}

bool Win32QueryForm::RepairListOpen() const { return SendMessageW(lotEdit_, CB_GETDROPPEDSTATE, 0, 0) != 0; }

bool Win32QueryForm::InLotBox(HWND control) const {
  if (control == lotEdit_ || IsChild(lotEdit_, control)) return true;
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  return GetComboBoxInfo(lotEdit_, &info) && control == info.hwndList;
}

void Win32QueryForm::RepairListOpened() { textBeforeList_ = WindowTextGbk(lotEdit_); }

void Win32QueryForm::RepairListCancelled() {
  // Moving through the open list puts each row's text into the edit part;
  // a list closed without a choice leaves the text as it was.
  if (textBeforeList_ && WindowTextGbk(lotEdit_) != *textBeforeList_) SetWindowTextGbk(lotEdit_, *textBeforeList_);
  textBeforeList_.reset();
}

void Win32QueryForm::CloseRepairList() { SendMessageW(lotEdit_, CB_SHOWDROPDOWN, FALSE, 0); }

bool Win32QueryForm::ConfirmForget(const Text& lot) {
  ++modalLoops_;
  const int answer = MessageBoxW(frame_, WideFromGbk(ForgetQuestion(lot)).c_str(),
                                 WideFromSource(layout::kProgramName).c_str(), MB_YESNO | MB_ICONQUESTION);
  --modalLoops_;
  return answer == IDYES;
}

void Win32QueryForm::SetWatchStatus(const Text& text) { SetWindowTextGbk(statusLabel_, text); }

void Win32QueryForm::SetAutoRefreshTicked(bool ticked) {
  Button_SetCheck(autoRefreshBox_, ticked ? BST_CHECKED : BST_UNCHECKED);
}

bool Win32QueryForm::AutoRefreshTicked() const { return Button_GetCheck(autoRefreshBox_) == BST_CHECKED; }

void Win32QueryForm::BringToFront() {
  if (IsIconic(frame_)) ShowWindow(frame_, SW_RESTORE);
  SetForegroundWindow(frame_);
}

LRESULT Win32QueryForm::ListCustomDraw(const NMLVCUSTOMDRAW& draw) const {
  switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
      // The font is chosen for the row and again for each of its cells, as
      // list controls differ in whether a row's font reaches its cells.
      if (boldFont_ != nullptr && RowBold(static_cast<int>(draw.nmcd.dwItemSpec))) {
        SelectObject(draw.nmcd.hdc, boldFont_);
        return CDRF_NEWFONT | CDRF_NOTIFYSUBITEMDRAW;
      }
      return CDRF_DODEFAULT | CDRF_NOTIFYSUBITEMDRAW;
  }
  return CDRF_DODEFAULT;
}

void Win32QueryForm::SetBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    focusBeforeBusy_ = GetFocus();
  }
  for (HWND control : {lotEdit_, phoneEdit_, queryButton_, autoQueryBox_}) {
    EnableWindow(control, busy ? FALSE : TRUE);
  }
  // A disabled control keeps no focus: the list takes it, so that Tab and
  // the keys still reach the window while it is busy.
  if (busy && GetFocus() == nullptr && GetActiveWindow() == frame_) SetFocus(reportList_);
  if (!busy) {
    if (focusBeforeBusy_ != nullptr && IsWindow(focusBeforeBusy_) && GetFocus() != focusBeforeBusy_ &&
        GetActiveWindow() == frame_) {
      SetFocus(focusBeforeBusy_);
    }
    focusBeforeBusy_ = nullptr;
  }
  // The pointer changes now, not only when the mouse next moves.
  POINT cursor;
  if (GetCursorPos(&cursor)) SetCursorPos(cursor.x, cursor.y);
}

int Win32QueryForm::SelectedRow() const { return ListView_GetNextItem(reportList_, -1, LVNI_SELECTED); }

void Win32QueryForm::CopySelectedRow() const {
  const int row = SelectedRow();
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  PutTextOnClipboard(frame_, RowCopyText(rows_[row]));
}

void Win32QueryForm::CopyAll() const { PutTextOnClipboard(frame_, AllRowsCopyText(summary_, rows_)); }

void Win32QueryForm::ShowListMenu(POINT screen) {
  const int selected = SelectedRow();
  if (screen.x == -1 && screen.y == -1) {
    RECT place{};
    if (selected >= 0 && ListView_GetItemRect(reportList_, selected, &place, LVIR_BOUNDS)) {
      screen = POINT{place.left, place.bottom};
    } else {
      screen = POINT{0, 0};
    }
    ClientToScreen(reportList_, &screen);
  }
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendMenuW(menu, MF_STRING | (selected >= 0 ? 0u : MF_GRAYED), kCopyRowCommand,
              WideFromSource(layout::kCopyRowCaption).c_str());
  AppendMenuW(menu, MF_STRING, kCopyAllCommand, WideFromSource(layout::kCopyAllCaption).c_str());
  ++modalLoops_;
  const int command =
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0, frame_, nullptr);
  --modalLoops_;
  DestroyMenu(menu);
  if (command == kCopyRowCommand) CopySelectedRow();
  if (command == kCopyAllCommand) CopyAll();
}

}  // namespace morvessa::win
