/*
 * Gives Qt's accessibility layer interfaces for two of the program's widgets. A SingleLineLabel is
 * shown as static text, named by its text and related to its buddy; a QueryForm is shown as a
 * window. Other objects get no interface from here.
 */
#include "gui/accessible_controls.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "gui/query_form.h"
#include "gui/single_line_label.h"

namespace morvessa::gui {
namespace {

class SingleLineLabelInterface : public QAccessibleWidget {
 public:
  explicit SingleLineLabelInterface(SingleLineLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return label()->text();
    return QAccessibleWidget::text(kind);
  }

  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    auto related = QAccessibleWidget::relations(match);
    // `match` is a flag mask. The buddy is added only when Labelled is asked for and Qt can give
    // the buddy an interface.
    if ((match & QAccessible::Labelled) && label()->buddy() != nullptr) {
      if (QAccessibleInterface* buddy = QAccessible::queryAccessibleInterface(label()->buddy())) {
        related.append({buddy, QAccessible::Labelled});
      }
    }
    return related;
  }

 private:
  // The cast holds because the constructor only accepts a SingleLineLabel.
  SingleLineLabel* label() const { return static_cast<SingleLineLabel*>(widget()); }
};

QAccessibleInterface* AccessibleControl(const QString& /*className*/, QObject* object) {
  if (auto* label = dynamic_cast<SingleLineLabel*>(object)) return new SingleLineLabelInterface(label);
  if (auto* form = dynamic_cast<QueryForm*>(object)) return new QAccessibleWidget(form, QAccessible::Window);
  return nullptr;
}

}  // namespace

void InstallAccessibleControls() {
  // The static is initialised once, so however often this is called, the factory is installed only
  // once.
  static const bool installed = [] {
    QAccessible::installFactory(AccessibleControl);
    return true;
  }();
  (void)installed;
}

}  // namespace morvessa::gui
