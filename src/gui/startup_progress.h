// The small window that shows while the start-up query takes its time (the
// main window stays hidden until that query has ended), built from the
// layout in query/query_form_layout.h: "正在查询…" and a "取消" button.
// "取消", Esc and the window's Close button all stop the query.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <functional>

namespace morvessa::gui {

class StartupProgress : public QDialog {
 public:
  explicit StartupProgress(QWidget* parent = nullptr);

  // Runs once when the user stops the query.
  void setCancelHandler(std::function<void()> handler) { onCancel_ = std::move(handler); }

  QPushButton* cancelButton() const { return cancelButton_; }

 protected:
  // Esc, "取消" and Close end up here.
  void reject() override;

 private:
  QPushButton* cancelButton_;
  std::function<void()> onCancel_;
};

}  // namespace morvessa::gui
