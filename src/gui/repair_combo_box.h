// The LOT box with the list of remembered repairs: an editable drop-down box
// whose edit part is a SingleLineEdit (typing and pasting work as in a plain
// LOT box) and whose list shows one row per repair. Picking a row and Delete
// on a row of the open list are reported with the row's LOT; what they do is
// injected, so the box can be driven in tests without a session.
#pragma once

#include <QComboBox>
#include <QString>
#include <functional>
#include <vector>

#include "gui/single_line_edit.h"

namespace morvessa::gui {

class RepairComboBox : public QComboBox {
 public:
  struct Row {
    QString lot;
    QString text;  // what the list shows for it
  };

  explicit RepairComboBox(QWidget* parent = nullptr);

  SingleLineEdit* edit() const { return edit_; }

  // Replaces the list's rows. The edit text, its cursor and its selection
  // stay as they are: the user may be typing.
  void setRows(const std::vector<Row>& rows);
  // The LOT of row `row`; empty when there is no such row.
  QString lotAt(int row) const;

  // Runs when the user picks a row from the list (click, or Enter on the open
  // list), with its LOT.
  void setChosenHandler(std::function<void(const QString& lot)> handler) { onChosen_ = std::move(handler); }
  // Runs when Delete is pressed on a row of the open list, with its LOT,
  // after the list has closed.
  void setForgetHandler(std::function<void(const QString& lot)> handler) { onForget_ = std::move(handler); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  SingleLineEdit* edit_;
  std::function<void(const QString&)> onChosen_;
  std::function<void(const QString&)> onForget_;
};

}  // namespace morvessa::gui
