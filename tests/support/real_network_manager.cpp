// SPDX-License-Identifier: GPL-3.0-or-later
#include "real_network_manager.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace {

// Runs the launcher script as a child process, follows its line protocol until it is ready, and
// then queries the real NetworkManager over a private bus. readLine serves both the startup
// announcement and the replies to later commands, and gives an empty text on timeout or when the
// process has ended. The constructor leaves its outcome in skip_ or error_, and bus queries need
// both to be empty. Connections are registered in QtDBus under names kept in name_ and
// extraNames_, which the destructor drops before it shuts the launcher down.
QString readLine(QProcess& process, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  // A wake-up may bring only part of a line, so this waits until a full one is buffered. Checking
  // the buffer first also means that a line written just before the process exited is still
  // returned.
  while (!process.canReadLine()) {
    // The limit covers the whole wait, not each wake-up: with 60000 allowed and 45000 gone, the
    // next wait lasts at most 15000.
    const int left = timeoutMs - static_cast<int>(timer.elapsed());
    if (left <= 0 || process.state() == QProcess::NotRunning) return {};
    process.waitForReadyRead(left);
  }
  return QString::fromUtf8(process.readLine()).trimmed();
}

// The field names here are English but the keys stay Spanish, because they are what the script is
// sent; renaming a field must not change its key.
QString profileJson(const RealNetworkManager::Profile& profile) {
  QJsonObject o{{"nombre", profile.name},
                {"tipo", profile.type},
                {"clave", profile.password},
                {"prioridad", profile.priority},
                {"guardar_clave", profile.savePassword}};
  if (profile.lastUsed) o.insert("usada", static_cast<double>(*profile.lastUsed));
  // Left out when empty, so the default interface is chosen on the other side.
  if (!profile.interfaceName.isEmpty()) o.insert("interfaz", profile.interfaceName);
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Expects the value as QtDBus delivers it, with the array not yet demarshalled.
QList<QDBusObjectPath> paths(const QVariant& value) {
  return qdbus_cast<QList<QDBusObjectPath>>(value.value<QDBusArgument>());
}

}  // namespace

RealNetworkManager::RealNetworkManager(const Options& options) {
  QStringList args{QStringLiteral(CRONOTASA_NM_REAL), QStringLiteral("serve"),
                   QStringLiteral("--cableada"),      options.wired,
                   QStringLiteral("--pppd"),          options.pppd};
  for (const Profile& profile : options.profiles) args << QStringLiteral("--perfil") << profileJson(profile);
  // The channel mode has to be set before start() to apply to this process. Only stderr is
  // forwarded; stdout must remain readable because the protocol arrives there.
  launcher_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  launcher_.setReadChannel(QProcess::StandardOutput);
  launcher_.start(QStringLiteral("/usr/bin/python3"), args);
  if (!launcher_.waitForStarted(10000)) {
    error_ = QStringLiteral("cannot run /usr/bin/python3: ") + launcher_.errorString();
    return;
  }
  // The minute applies to each line, so the whole startup may take longer as long as lines keep
  // coming. Lines with no known prefix are ignored.
  for (;;) {
    const QString line = readLine(launcher_, 60000);
    if (line.startsWith(u"skip ")) {
      skip_ = line.mid(5);
      return;
    }
    // The empty case is what ends the loop when the launcher dies or goes silent. The process may
    // still be running at this return; the destructor takes care of it.
    if (line.isEmpty() || line.startsWith(u"error")) {
      error_ = QStringLiteral("nm_real.py did not get ready: ") + line;
      return;
    }
    if (line == u"ready") break;
    // Cuts by length instead of splitting at "=", since a D-Bus address contains that sign itself:
    // "address=unix:path=/tmp/bus" gives "unix:path=/tmp/bus".
    if (line.startsWith(u"address=")) address_ = line.mid(8);
    if (line.startsWith(u"carpeta=")) folder_ = line.mid(8);
  }
  // QtDBus keeps connections by name for the whole process, and a name already in use would return
  // the existing connection. The random part keeps two objects in one test program on their own
  // buses. Being set only here, an empty name_ also tells the destructor that there is nothing to
  // disconnect.
  name_ = QStringLiteral("nm-real-") + QUuid::createUuid().toString(QUuid::Id128);
  if (!QDBusConnection::connectToBus(address_, name_).isConnected())
    error_ = QStringLiteral("cannot connect to ") + address_;
}

RealNetworkManager::~RealNetworkManager() {
  // The connections go first, while the bus is still running, so their names are released before
  // the launcher takes the bus away.
  for (const QString& name : extraNames_) QDBusConnection::disconnectFromBus(name);
  if (!name_.isEmpty()) QDBusConnection::disconnectFromBus(name_);
  // Also covers a launcher that never started or that ended by itself.
  if (launcher_.state() == QProcess::NotRunning) return;
  launcher_.closeWriteChannel();  // el lanzador lo termina todo al cerrarse su entrada
  if (!launcher_.waitForFinished(20000)) {
    // Ante SIGTERM también limpia; SIGKILL lo deja a la señal de muerte del padre de cada proceso.
    launcher_.terminate();
    if (!launcher_.waitForFinished(10000)) {
      launcher_.kill();
      // A short wait to collect the killed process before launcher_ is destroyed. In the worst
      // case the three waits add up to 32 seconds.
      launcher_.waitForFinished(2000);
    }
  }
}

// Looks the connection up by name; before the launcher is ready this gives a disconnected object.
QDBusConnection RealNetworkManager::bus() const { return QDBusConnection(name_); }

// The suffix is the number of extra connections so far: "-0", then "-1". The list only grows, so
// no name repeats. The result is returned unchecked, and the caller can ask isConnected().
QDBusConnection RealNetworkManager::newConnection() {
  const QString name = name_ + QStringLiteral("-") + QString::number(extraNames_.size());
  extraNames_ << name;
  return QDBusConnection::connectToBus(address_, name);
}

QDBusMessage RealNetworkManager::call(const QString& path, const QString& iface, const QString& method,
                                      const QVariantList& args) const {
  QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kService), path, iface, method);
  message.setArguments(args);
  // Blocks for up to 10 seconds and reports failure through the type of the returned message.
  return bus().call(message, QDBus::Block, 10000);
}

QVariantMap RealNetworkManager::properties(const QString& path, const QString& iface) const {
  const QDBusMessage reply =
      call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"), {iface});
  // An object that has gone yields an error reply, which callers see as an empty map and use to
  // skip it.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return qdbus_cast<QVariantMap>(reply.arguments().at(0).value<QDBusArgument>());
}

// A failed read ends up as 0, because the missing value converts to that.
unsigned RealNetworkManager::globalState() const {
  return properties(QString::fromLatin1(kManager), QStringLiteral("org.freedesktop.NetworkManager"))
      .value(QStringLiteral("State"))
      .toUInt();
}

QList<RealNetworkManager::Active> RealNetworkManager::activeConnections() const {
  QList<Active> list;
  const QVariantMap manager =
      properties(QString::fromLatin1(kManager), QStringLiteral("org.freedesktop.NetworkManager"));
  for (const QDBusObjectPath& path : paths(manager.value(QStringLiteral("ActiveConnections")))) {
    // A separate call for each path, so connections may change state while the list is being
    // built.
    const QVariantMap p = properties(path.path(), QStringLiteral("org.freedesktop.NetworkManager.Connection.Active"));
    if (p.isEmpty()) continue;  // terminó mientras se la leía
    list << Active{path.path(), p.value(QStringLiteral("Id")).toString(), p.value(QStringLiteral("Type")).toString(),
                   p.value(QStringLiteral("Uuid")).toString(), p.value(QStringLiteral("State")).toUInt()};
  }
  return list;
}

QList<RealNetworkManager::Device> RealNetworkManager::devices() const {
  QList<Device> list;
  const QVariantMap manager =
      properties(QString::fromLatin1(kManager), QStringLiteral("org.freedesktop.NetworkManager"));
  for (const QDBusObjectPath& path : paths(manager.value(QStringLiteral("Devices")))) {
    const QVariantMap p = properties(path.path(), QStringLiteral("org.freedesktop.NetworkManager.Device"));
    if (p.isEmpty()) continue;
    list << Device{path.path(), p.value(QStringLiteral("Interface")).toString(),
                   p.value(QStringLiteral("State")).toUInt(), 0};
  }
  return list;
}

// Compares the "id" inside the "connection" section of each profile and returns the first that
// matches exactly, including case. An empty path means no match or that the list could not be
// fetched.
QString RealNetworkManager::settingsPath(const QString& name) const {
  const QDBusMessage reply =
      call(QStringLiteral("/org/freedesktop/NetworkManager/Settings"),
           QStringLiteral("org.freedesktop.NetworkManager.Settings"), QStringLiteral("ListConnections"), {});
  if (reply.type() != QDBusMessage::ReplyMessage) return {};
  for (const QDBusObjectPath& path : paths(reply.arguments().value(0))) {
    const QDBusMessage settings =
        call(path.path(), QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection"),
             QStringLiteral("GetSettings"), {});
    QMap<QString, QVariantMap> map;
    settings.arguments().value(0).value<QDBusArgument>() >> map;
    if (map.value(QStringLiteral("connection")).value(QStringLiteral("id")).toString() == name) return path.path();
  }
  return {};
}

// Needs the folder announced at startup. A file that cannot be opened reads as an empty log.
QString RealNetworkManager::pppdLog() const {
  QFile file(folder_ + QStringLiteral("/pppd.log"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// The newline is what completes the command for the launcher. Exactly one line is read back, so
// each command must be answered with a single line for replies to stay matched.
QString RealNetworkManager::command(const QString& line) {
  launcher_.write((line + u'\n').toUtf8());
  launcher_.waitForBytesWritten(5000);
  return readLine(launcher_, 60000);
}

// An empty reply, from a timeout or an ended launcher, also counts as failure.
bool RealNetworkManager::restart() { return command(QStringLiteral("restart")).startsWith(u"ok"); }
