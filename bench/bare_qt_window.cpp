// bench-bare-window: a bare Qt Widgets window with the same controls and
// Chinese labels as the program's window and nothing else (no settings, no
// HTTP, no regular expressions): the yardstick for the program's start-up in
// bench/window-start.sh.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Morvessa"));
  window.setFixedSize(550, 334);
  (new QLabel(QStringLiteral("LOT编号："), &window))->setGeometry(20, 16, 56, 24);
  (new QLineEdit(&window))->setGeometry(86, 16, 144, 20);
  (new QPushButton(QStringLiteral("查询"), &window))->setGeometry(246, 25, 80, 32);
  (new QLabel(QStringLiteral("电话后6位："), &window))->setGeometry(14, 48, 72, 24);
  (new QLineEdit(&window))->setGeometry(86, 49, 144, 20);
  (new QCheckBox(QStringLiteral("下次启动软件自动查询"), &window))->setGeometry(86, 80, 144, 24);
  auto* group = new QGroupBox(QStringLiteral("Dunmarrow"), &window);
  group->setGeometry(6, 112, 538, 216);
  (new QLabel(QString(), group))->setGeometry(8, 15, 520, 24);
  auto* list = new QTableWidget(0, 2, group);
  list->setHorizontalHeaderLabels({QStringLiteral("日期"), QStringLiteral("过程")});
  list->setGeometry(4, 46, 530, 162);
  window.show();
  return application.exec();
}
