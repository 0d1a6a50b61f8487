// The main window and its controls, with the window's keyboard rules.
//
// The form only shows the controls, moves the focus and closes; what the
// button and the check box do is injected as callbacks, so that the form can
// be driven in tests without the network or the settings file.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "gui/phone_digits_edit.h"
#include "gui/repair_combo_box.h"
#include "gui/report_list.h"
#include "gui/single_line_edit.h"
#include "gui/single_line_label.h"
#include "query/query_form_layout.h"

namespace morvessa::gui {

class QueryForm : public QWidget {
 public:
  // The window's outer size, frame and caption included, and its client area.
  static constexpr QSize kOuterSize{layout::kOuterWidth, layout::kOuterHeight};
  static constexpr QSize kClientSize{layout::kClientWidth, layout::kClientHeight};

  explicit QueryForm(QWidget* parent = nullptr);

  // Runs when 按钮1 is clicked (mouse, or Space while it has the focus).
  void setQueryHandler(std::function<void()> handler) { onQuery_ = std::move(handler); }
  // Runs when 选择框1 is clicked, after the click has toggled it; not when the
  // program sets its state.
  void setAutoQueryHandler(std::function<void()> handler) { onAutoQuery_ = std::move(handler); }
  // Runs when 自动刷新 is clicked, after the click has toggled it.
  void setAutoRefreshHandler(std::function<void()> handler) { onAutoRefresh_ = std::move(handler); }
  // Runs once the window has been closed.
  void setClosedHandler(std::function<void()> handler) { onClosed_ = std::move(handler); }

  // Places the outer frame in the middle of the primary screen.
  void centreOnPrimaryScreen();

  // While a query runs: the edit boxes, the button and the check box take no
  // input (so no second run can start and nothing the run reads changes) and
  // the pointer shows busy; the list can still be read and Esc still closes.
  // Leaving the state gives the focus back to the control that had it.
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }

  // 编辑框1: the drop-down box of remembered repairs, and its edit part, where
  // the LOT is typed and read.
  RepairComboBox* lotBox() const { return lotBox_; }
  SingleLineEdit* lotEdit() const { return lotBox_->edit(); }
  PhoneDigitsEdit* phoneEdit() const { return phoneEdit_; }
  QPushButton* queryButton() const { return queryButton_; }
  QCheckBox* autoQueryBox() const { return autoQueryBox_; }
  QGroupBox* resultGroup() const { return resultGroup_; }
  SingleLineLabel* summaryLabel() const { return summaryLabel_; }
  ReportList* reportList() const { return reportList_; }
  // Watching: 自动刷新, "更新于 …" with "下次检查 …", and the status label.
  QCheckBox* autoRefreshBox() const { return autoRefreshBox_; }
  QLabel* lastCheckLabel() const { return lastCheckLabel_; }
  QLabel* statusLabel() const { return statusLabel_; }

 protected:
  // Esc closes the window and Enter does nothing, whatever control has the
  // focus; the keys are taken before the control sees them.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // True when the key event was one of the window's own keys and is done.
  bool handleWindowKey(QKeyEvent* event);

  SingleLineLabel* lotCaption_;
  RepairComboBox* lotBox_;
  QPushButton* queryButton_;
  SingleLineLabel* phoneCaption_;
  PhoneDigitsEdit* phoneEdit_;
  QCheckBox* autoQueryBox_;
  QGroupBox* resultGroup_;
  SingleLineLabel* summaryLabel_;
  ReportList* reportList_;
  QCheckBox* autoRefreshBox_;
  QLabel* lastCheckLabel_;
  QLabel* statusLabel_;

  bool busy_ = false;
  QPointer<QWidget> focusBeforeBusy_;

  std::function<void()> onQuery_;
  std::function<void()> onAutoQuery_;
  std::function<void()> onAutoRefresh_;
  std::function<void()> onClosed_;
};

}  // namespace morvessa::gui
