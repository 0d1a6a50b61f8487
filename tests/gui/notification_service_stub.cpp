// A stand-in for the desktop's notification service on the session bus of a
// test: answers GetServerInformation and Notify, and prints one line per
// notification ("notify SUMMARY | BODY") on standard output.
#include <QCoreApplication>
#include <QtDBus/QDBusAbstractAdaptor>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusVariant>
#include <cstdio>

// ExportAllSlots publishes every public slot under the interface named in Q_CLASSINFO, so the slot
// names and argument types are what a D-Bus caller of that interface sees.
class NotificationsStub : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public slots:
  // The three non-const reference parameters become D-Bus output arguments, following the returned
  // server name.
  QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
    vendor = QStringLiteral("test");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("notification-service-stub");
  }
  uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
              const QStringList&, const QVariantMap&, int) {
    std::printf("notify %s | %s\n", summary.toUtf8().constData(), body.toUtf8().constData());
    std::fflush(stdout);
    // Every call gets a new id counting up from 1, whatever the ignored arguments carry.
    return ++lastId_;
  }

 private:
  uint lastId_ = 0;
};

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  NotificationsStub stub;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &stub,
                          QDBusConnection::ExportAllSlots) ||
      !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
    std::fprintf(stderr, "notification-service-stub: cannot register on the session bus\n");
    return 1;
  }
  // "ready" is printed only after both the object and the service name are registered, so a test
  // can wait for this line before it sends anything.
  std::printf("ready\n");
  std::fflush(stdout);
  return QCoreApplication::exec();
}

#include "notification_service_stub.moc"
