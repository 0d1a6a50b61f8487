/*
 * Shows desktop notifications through the freedesktop notification service on the session bus.
 * Connect must succeed first: it creates the service interface, and until then NotifyNewEntries
 * does nothing. Each Notify reply's id is stored in sent_. The service's ActionInvoked signal
 * reaches actionInvoked, which runs the click handler only for the default action on one of those
 * ids.
 */
#include "gui/watch_notifier_dbus.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusReply>

#include "gui/qt_text.h"

namespace morvessa::gui {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

}  // namespace

DBusWatchNotifier::DBusWatchNotifier(QObject* parent) : QObject(parent) {}

bool DBusWatchNotifier::Connect(Text& problem) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    service_ = std::make_unique<QDBusInterface>(kService, kPath, kService, bus);
    // In milliseconds: a service that does not answer in time gives an error message instead of a
    // reply, so it counts as absent.
    service_->setTimeout(2000);
    const QDBusMessage answer = service_->call(QStringLiteral("GetServerInformation"));
    if (answer.type() == QDBusMessage::ReplyMessage) {
      bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                  SLOT(actionInvoked(uint, QString)));
      return true;
    }
  }
  service_.reset();
  problem = ToText(QStringLiteral("没有可用的桌面通知服务。"));
  return false;
}

void DBusWatchNotifier::NotifyNewEntries(const Text& lot, const ProgressEntry& newest, std::size_t count) {
  if (!service_) return;
  const QString summary = ToQString(NotificationTitle(lot, count));
  const QString body = ToQString(NotificationBody(newest));
  // A replaces id of 0 asks for a new notification, the actions list pairs the key "default" with
  // its label, and -1 leaves the expiry to the server.
  const QDBusPendingCall call = service_->asyncCall(
      QStringLiteral("Notify"), QStringLiteral("Morvessa"), uint{0}, QStringLiteral("morvessa"), summary, body,
      QStringList{QStringLiteral("default"), QStringLiteral("打开")}, QVariantMap{}, int{-1});
  auto* watcher = new QDBusPendingCallWatcher(call, this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
    const QDBusPendingReply<uint> reply = *done;
    if (reply.isValid()) sent_.append(reply.value());
    done->deleteLater();
  });
}

void DBusWatchNotifier::actionInvoked(uint id, const QString& action) {
  if (action == QStringLiteral("default") && sent_.contains(id) && onClick_) onClick_();
}

}  // namespace morvessa::gui
