// The report list 超级列表框1: two columns, "日期" and "过程", grid lines,
// whole-row single selection, headers the user can drag into another order,
// no sorting and no editing. Rows are filled only by the program; the user
// can copy them (Ctrl+C, or the context menu).
#pragma once

#include <QString>
#include <QTableWidget>
#include <functional>

#include "query/repair_record.h"

namespace morvessa::gui {

class ReportList : public QTableWidget {
 public:
  explicit ReportList(QWidget* parent = nullptr);

  void deleteAllRows();
  // Adds an empty row after the last one; its 0-based index, -1 when no row
  // can be added.
  int appendRow();
  // `column` is the column as created (0 "日期", 1 "过程"), wherever the user
  // has dragged it. A cell outside the list is ignored.
  void setCellText(int row, int column, const QString& text);
  QString cellText(int row, int column) const;
  // Draws the row's cells in bold (a new entry) or in the normal font.
  void setRowBold(int row, bool bold);
  bool rowBold(int row) const;

  // Copying: a row as "date<TAB>progress"; all of it as the head line (the
  // summary line, from the source set here), then every row, one per line
  // (the texts of app/copy_text.h, shared with the Windows window).
  void setHeadLineSource(std::function<QString()> source) { headLine_ = std::move(source); }
  QString rowText(int row) const;
  QString allText() const;
  // Ctrl+C and "复制": the selected row to the clipboard; nothing without one.
  void copySelectedRow() const;
  // "复制全部": allText() to the clipboard.
  void copyAll() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // The right mouse button or the Menu key, on rows or on an empty list:
  // "复制" (the selected row) and "复制全部".
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // A cell whose text is cut off shows its whole text as a tooltip.
  bool viewportEvent(QEvent* event) override;

 private:
  // The date column's width for the list's font: never narrower than
  // kDateColumnWidth (app/report_columns.h), and wide enough for a date and
  // time in bold.
  int dateColumnWidth() const;
  // Draws the selected row highlighted, or like any other row.
  void showSelection(bool shown);
  // A row's cells in GBK.
  ProgressEntry rowEntry(int row) const;

  QPalette focusedColours_;
  std::function<QString()> headLine_;
};

}  // namespace morvessa::gui
