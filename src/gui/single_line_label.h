// A caption drawn on one line, left-aligned and centred vertically. A caption
// wider than the label is cut off at the right edge: no wrapping, no ellipsis.
// "&" is an ordinary character and markup is shown as typed, because the
// summary caption carries text taken from a web page.
//
// It is a QLabel that draws itself, so that screen readers see what QLabel
// gives them: the role of a text label, its text as its name, and, for a
// caption with a buddy, the label-for relation by which the buddy (an edit
// box) is named.
#pragma once

#include <QLabel>
#include <QString>

namespace morvessa::gui {

class SingleLineLabel : public QLabel {
 public:
  // QLabel::setText replaces the caption, repaints, and tells screen
  // readers of the change.
  explicit SingleLineLabel(const QString& text, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace morvessa::gui
