/*
 * Builds the two-column report table and handles its copying, its focus-dependent selection
 * colours and the tooltips of cut-off cells. The constructor fixes how the headers behave and how
 * wide the columns are, then saves the palette as focusedColours_; showSelection switches between
 * that palette and a copy whose highlight matches the base colours, and the focus events make that
 * switch. Rows are added with appendRow and filled with setCellText. Copying reads cells back
 * through rowEntry and formats them with RowCopyText or AllRowsCopyText, taking the head line from
 * the optional headLine_ source.
 */
#include "gui/report_list.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>
#include <algorithm>
#include <limits>
#include <vector>

#include "query/copy_text.h"
#include "query/query_form_layout.h"
#include "query/report_columns.h"
#include "gui/qt_text.h"

namespace morvessa::gui {

ReportList::ReportList(QWidget* parent) : QTableWidget(0, 2, parent) {
  setHorizontalHeaderLabels(
      {QString::fromUtf8(layout::kDateColumnCaption), QString::fromUtf8(layout::kProgressColumnCaption)});
  QHeaderView* header = horizontalHeader();
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionsMovable(true);
  header->setFirstSectionMovable(true);
  // A click on a header neither sorts nor selects the column.
  header->setSectionsClickable(false);
  header->setHighlightSections(false);
  // The progress column gives up whatever the date column gains beyond kDateColumnWidth, so the
  // two keep their combined width. For example, a date width of kDateColumnWidth + 12 makes the
  // progress column kProgressColumnWidth - 12.
  const int dateWidth = dateColumnWidth();
  setColumnWidth(0, dateWidth);
  setColumnWidth(1, kProgressColumnWidth - (dateWidth - kDateColumnWidth));

  QHeaderView* rows = verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  // Rows keep a fixed height of the font's line height plus 4 pixels, and the user cannot resize
  // them.
  rows->setDefaultSectionSize(fontMetrics().height() + 4);

  setShowGrid(true);
  setWordWrap(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSortingEnabled(false);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setCornerButtonEnabled(false);
  // Tab leaves the list instead of walking its cells.
  setTabKeyNavigation(false);

  // The palette at construction is the one with the normal highlight, and showSelection always
  // starts from this copy. The list starts without focus, so the selection starts hidden.
  focusedColours_ = palette();
  showSelection(false);
}

int ReportList::dateColumnWidth() const {
  QFont bold = font();
  bold.setBold(true);
  const int text = QFontMetrics(bold).horizontalAdvance(QString::fromLatin1(kWidestDateText));
  // A cell's text keeps the focus frame's margin plus one pixel on each side.
  const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
  // One more pixel is added on top of the text and margins, and kDateColumnWidth is the floor, so
  // with a small font the configured width wins.
  return std::max(kDateColumnWidth, text + margins + 1);
}

void ReportList::showSelection(bool shown) {
  if (shown) {
    setPalette(focusedColours_);
    return;
  }
  QPalette colours = focusedColours_;
  // Both the active and inactive groups get the base and text colours, so the selected row looks
  // like any other row while the selection model still keeps it.
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    colours.setColor(group, QPalette::Highlight, colours.color(group, QPalette::Base));
    colours.setColor(group, QPalette::HighlightedText, colours.color(group, QPalette::Text));
  }
  setPalette(colours);
}

// The selection is shown only while the list has the focus.
void ReportList::focusInEvent(QFocusEvent* event) {
  showSelection(true);
  QTableWidget::focusInEvent(event);
}

void ReportList::focusOutEvent(QFocusEvent* event) {
  showSelection(false);
  QTableWidget::focusOutEvent(event);
}

void ReportList::deleteAllRows() { setRowCount(0); }

int ReportList::appendRow() {
  const int row = rowCount();
  // Inserting at the largest int would make the count overflow, so -1 is returned instead. The
  // count is checked again after insertRow, so a failed insert also gives -1.
  if (row == std::numeric_limits<int>::max()) {
    return -1;
  }
  insertRow(row);
  return rowCount() == row + 1 ? row : -1;
}

void ReportList::setCellText(int row, int column, const QString& text) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
    return;
  }
  // An existing item keeps its font, so a row made bold stays bold when its text changes.
  if (QTableWidgetItem* existing = item(row, column)) {
    existing->setText(text);
    return;
  }
  auto* cell = new QTableWidgetItem(text);
  // The flags leave out ItemIsEditable, so the cell can be selected but never edited.
  cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  setItem(row, column, cell);  // the list takes ownership
}

// Only cells that have an item change. rowBold reads column 0 alone, so a row whose date cell was
// never set reads as not bold.
void ReportList::setRowBold(int row, bool bold) {
  for (int column = 0; column < columnCount(); ++column) {
    if (QTableWidgetItem* cell = item(row, column)) {
      QFont font = cell->font();
      font.setBold(bold);
      cell->setFont(font);
    }
  }
}

bool ReportList::rowBold(int row) const {
  const QTableWidgetItem* cell = item(row, 0);
  return cell != nullptr && cell->font().bold();
}

QString ReportList::cellText(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell ? cell->text() : QString();
}

// Columns are the logical ones, so dragging the headers does not swap which text is the date and
// which is the progress.
ProgressEntry ReportList::rowEntry(int row) const {
  return ProgressEntry{ToText(cellText(row, 0)), ToText(cellText(row, 1))};
}

QString ReportList::rowText(int row) const { return ToQString(RowCopyText(rowEntry(row))); }

QString ReportList::allText() const {
  std::vector<ProgressEntry> rows;
  rows.reserve(rowCount());
  for (int row = 0; row < rowCount(); ++row) {
    rows.push_back(rowEntry(row));
  }
  // Without a head-line source, an empty Text goes in as the head line.
  return ToQString(AllRowsCopyText(headLine_ ? ToText(headLine_()) : Text(), rows));
}

void ReportList::copySelectedRow() const {
  // With whole-row single selection there is at most one selected row, so front() is it.
  const QModelIndexList rows = selectionModel()->selectedRows();
  if (!rows.isEmpty()) {
    QApplication::clipboard()->setText(rowText(rows.front().row()));
  }
}

void ReportList::copyAll() const { QApplication::clipboard()->setText(allText()); }

void ReportList::keyPressEvent(QKeyEvent* event) {
  // The event is accepted, so it is not passed to the parent.
  if (event->matches(QKeySequence::Copy)) {
    copySelectedRow();
    event->accept();
    return;
  }
  QTableWidget::keyPressEvent(event);
}

void ReportList::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copy = menu.addAction(QString::fromUtf8(layout::kCopyRowCaption), this, &ReportList::copySelectedRow);
  // "Copy" is greyed out when no row is selected, while "Copy all" stays enabled even on an empty
  // list.
  copy->setEnabled(!selectionModel()->selectedRows().isEmpty());
  menu.addAction(QString::fromUtf8(layout::kCopyAllCaption), this, &ReportList::copyAll);
  // From the Menu key the event's position is the widget's; open the menu at
  // the selected row then, or at the top of the list.
  QPoint at = event->globalPos();
  if (event->reason() == QContextMenuEvent::Keyboard) {
    const QModelIndexList rows = selectionModel()->selectedRows();
    // The menu opens below the left corner of the selected row's date cell, mapped from viewport
    // coordinates, or at the viewport's top-left corner when no row is selected.
    const QRect cell = rows.isEmpty() ? QRect() : visualRect(rows.front());
    at = viewport()->mapToGlobal(cell.isValid() ? cell.bottomLeft() : QPoint(0, 0));
  }
  menu.exec(at);
  event->accept();
}


bool ReportList::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) {
    return QTableWidget::viewportEvent(event);
  }
  const auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  const QString text = index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
  const QRect cell = visualRect(index);
  // The item delegate keeps a margin on both sides of the text.
  const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
  // The tooltip shows only when the text plus the margins is wider than the cell. For example,
  // with 120 px of text and a 100 px cell it shows; any other tooltip is hidden. Passing the
  // cell's rect keeps the tooltip up only while the pointer stays in that cell.
  if (!text.isEmpty() && fontMetrics().horizontalAdvance(text) + margins > cell.width()) {
    QToolTip::showText(help->globalPos(), text, viewport(), cell);
  } else {
    QToolTip::hideText();
  }
  // The tooltip event is consumed in every case, so the base class never shows one of its own.
  return true;
}

}  // namespace morvessa::gui
