// SPDX-License-Identifier: GPL-3.0-or-later
#include "mock_network_manager.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QUuid>

#include <signal.h>
#include <sys/types.h>

namespace {

// Starts a python3 launcher and drives it over two channels: text commands on its standard input,
// each answered by one line, and blocking D-Bus calls on a named connection. The constructor
// gathers the address and process ids from the launcher's output, then connects; a failure ends up
// in error_, so callers check error() before anything else. The query methods all go through
// bus(), while stopService and startService keep mockPid_ current because the destructor may have
// to kill by pid.
QString readLine(QProcess& process, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!process.canReadLine()) {
    const int left = timeoutMs - static_cast<int>(timer.elapsed());
    if (left <= 0 || process.state() == QProcess::NotRunning) return {};
    process.waitForReadyRead(left);
  }
  return QString::fromUtf8(process.readLine()).trimmed();
}

}  // namespace

MockNetworkManager::MockNetworkManager(const Options& options) {
  QStringList args{QStringLiteral(CRONOTASA_NM_MOCK), QStringLiteral("serve"),
                   QStringLiteral("--state"),         QString::number(options.state),
                   QStringLiteral("--dial-delay-ms"), QString::number(options.dialDelayMs)};
  if (!options.service) args << QStringLiteral("--no-service");
  if (!options.connection.isEmpty()) args << QStringLiteral("--connection") << options.connection;
  launcher_.setProcessChannelMode(QProcess::SeparateChannels);
  launcher_.setReadChannel(QProcess::StandardOutput);
  launcher_.start(QStringLiteral("/usr/bin/python3"), args);
  if (!launcher_.waitForStarted(10000)) {
    error_ = QStringLiteral("cannot run /usr/bin/python3: ") + launcher_.errorString();
    return;
  }
  for (;;) {
    const QString line = readLine(launcher_, 20000);
    // Empty on timeout, on launcher exit or for a blank line. The 20 s limit applies to each line,
    // so the whole startup may take longer.
    if (line.isEmpty()) {
      error_ = QStringLiteral("the launcher did not get ready: ") + QString::fromUtf8(launcher_.readAllStandardError());
      return;
    }
    if (line == u"ready") break;
    // The offsets are the prefix lengths: 8 for "address=" and "bus_pid=", 9 for "mock_pid=".
    // Lines with other prefixes are skipped.
    if (line.startsWith(u"address=")) address_ = line.mid(8);
    if (line.startsWith(u"bus_pid=")) busPid_ = line.mid(8).toLongLong();
    if (line.startsWith(u"mock_pid=")) mockPid_ = line.mid(9).toLongLong();
  }
  name_ = QStringLiteral("prueba-") + QUuid::createUuid().toString(QUuid::Id128);
  if (!QDBusConnection::connectToBus(address_, name_).isConnected())
    error_ = QStringLiteral("cannot connect to ") + address_;
}

MockNetworkManager::~MockNetworkManager() {
  for (const QString& name : extraNames_) QDBusConnection::disconnectFromBus(name);
  if (!name_.isEmpty()) QDBusConnection::disconnectFromBus(name_);
  // Stays false if the launcher had already exited, so the daemons are then killed directly below.
  bool clean = false;
  if (launcher_.state() != QProcess::NotRunning) {
    launcher_.closeWriteChannel();  // the launcher stops both daemons on end of input
    clean =
        launcher_.waitForFinished(8000) && launcher_.exitStatus() == QProcess::NormalExit && launcher_.exitCode() == 0;
    if (!clean) {
      launcher_.kill();
      launcher_.waitForFinished(2000);
    }
  }
  // Should the launcher have failed to, nothing it started may outlive the test (each daemon
  // leads its own process group).
  if (!clean) {
    for (qint64 pid : {mockPid_, busPid_}) {
      // A negative pid signals the whole process group. The check matters because kill(0, ...)
      // would hit the test's own group, and 0 here means never announced or already stopped.
      if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
    }
  }
}

QDBusConnection MockNetworkManager::bus() const { return QDBusConnection(name_); }

QDBusConnection MockNetworkManager::newConnection() {
  // The suffix is the number of names so far ("-0", then "-1"), which keeps each connection name
  // distinct; reusing a name would return the existing connection.
  const QString name = name_ + QStringLiteral("-") + QString::number(extraNames_.size());
  extraNames_ << name;
  return QDBusConnection::connectToBus(address_, name);
}

QDBusMessage MockNetworkManager::mock(const QString& method, const QVariantList& args) const {
  return mockOn(QString::fromLatin1(kMain), method, args);
}

QDBusMessage MockNetworkManager::mockOn(const QString& path, const QString& method, const QVariantList& args) const {
  QDBusMessage call =
      QDBusMessage::createMethodCall(QString::fromLatin1(kService), path, QString::fromLatin1(kMockIface), method);
  call.setArguments(args);
  return bus().call(call, QDBus::Block, 10000);
}

QVariant MockNetworkManager::property(const QString& path, const QString& iface, const QString& name) const {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QString::fromLatin1(kService), path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  call << iface << name;
  const QDBusMessage reply = bus().call(call, QDBus::Block, 10000);
  // An error reply or a timeout becomes an invalid QVariant, so callers can't tell it from a
  // property that could not be read for another reason.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return reply.arguments().at(0).value<QDBusVariant>().variant();
}

QList<QVariantList> MockNetworkManager::callsOf(const QString& path, const QString& method) const {
  const QDBusMessage reply = mockOn(path, QStringLiteral("GetMethodCalls"), {method});
  QList<QVariantList> calls;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return calls;
  // a(tav): (timestamp, arguments)
  const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
  // The begin/end calls must mirror the signature exactly, since the argument is read as a stream.
  // The timestamp is extracted just to move past it to the arguments.
  list.beginArray();
  while (!list.atEnd()) {
    qulonglong stamp = 0;
    QVariantList args;
    list.beginStructure();
    list >> stamp;
    list.beginArray();
    // Inside the nested array, atEnd() refers to that array, so this loop stops at the end of one
    // call's arguments.
    while (!list.atEnd()) {
      QDBusVariant value;
      list >> value;
      args << value.variant();
    }
    list.endArray();
    list.endStructure();
    calls << args;
  }
  list.endArray();
  return calls;
}

QStringList MockNetworkManager::activeConnections() const {
  QStringList paths;
  const QVariant value =
      property(QString::fromLatin1(kManager), QString::fromLatin1(kManagerIface), QStringLiteral("ActiveConnections"));
  // If the read failed, the invalid variant casts to an empty list, so the result is empty as
  // well.
  for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(value)) paths << path.path();
  return paths;
}

QString MockNetworkManager::command(const QString& line) {
  launcher_.write((line + u'\n').toUtf8());
  launcher_.waitForBytesWritten(5000);
  return readLine(launcher_, 20000);
}

bool MockNetworkManager::stopService() {
  if (command(QStringLiteral("stop-service")) != u"ok") return false;
  // Forgets the pid so that the destructor can't signal a group whose number the system has since
  // reused.
  mockPid_ = 0;
  return true;
}

bool MockNetworkManager::startService() {
  const QString answer = command(QStringLiteral("start-service"));
  if (!answer.startsWith(u"ok mock_pid=")) return false;
  // Skips the 12 characters of "ok mock_pid=": "ok mock_pid=4321" stores 4321, the process the
  // destructor must now cover.
  mockPid_ = answer.mid(12).toLongLong();
  return true;
}
