// Notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus), over Qt D-Bus.
#pragma once

#include <QObject>
#include <QtDBus/QDBusInterface>
#include <memory>

#include "watch/watch_notifier.h"

namespace morvessa::gui {

class DBusWatchNotifier : public QObject, public WatchNotifier {
  Q_OBJECT
 public:
  explicit DBusWatchNotifier(QObject* parent = nullptr);

  // Reaches the session bus and asks the service for its name; false with
  // "没有可用的桌面通知服务。" when either does not answer.
  bool Connect(Text& problem) override;
  // Sends Notify without waiting for the answer; its id is kept, so that a
  // click on this notification (the "default" action) is recognised.
  void NotifyNewEntries(const Text& lot, const ProgressEntry& newest, std::size_t count) override;
  void SetClickHandler(std::function<void()> handler) override { onClick_ = std::move(handler); }

 private slots:
  void actionInvoked(uint id, const QString& action);

 private:
  std::unique_ptr<QDBusInterface> service_;
  std::function<void()> onClick_;
  QList<uint> sent_;
};

}  // namespace morvessa::gui
