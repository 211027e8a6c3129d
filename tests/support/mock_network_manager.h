// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A private D-Bus bus with a simulated NetworkManager, for tests. It runs tests/support/nm_mock.py
// serve (see that file) and talks to the simulation both through the launcher's standard input
// (stopping and restarting the service) and over the bus (the mock's org.freedesktop.DBus.Mock
// methods). Everything it started ends with the object, also when a test fails; if the test
// process dies, the launcher sees its input close and ends the daemons itself.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class MockNetworkManager {
 public:
  struct Options {
    bool service = true;    // false: a bus with no NetworkManager on it
    unsigned state = 20;    // initial global State
    QString connection;     // a saved gsm connection with this name, if not empty
    int dialDelayMs = 200;  // how long ActivateConnection takes to reach ACTIVATED
  };

  static constexpr const char* kService = "org.freedesktop.NetworkManager";
  static constexpr const char* kMain = "/org/freedesktop";
  static constexpr const char* kManager = "/org/freedesktop/NetworkManager";
  static constexpr const char* kManagerIface = "org.freedesktop.NetworkManager";
  static constexpr const char* kActiveIface = "org.freedesktop.NetworkManager.Connection.Active";
  static constexpr const char* kMockIface = "org.freedesktop.DBus.Mock";

  MockNetworkManager() : MockNetworkManager(Options{}) {}
  explicit MockNetworkManager(const Options& options);
  ~MockNetworkManager();
  MockNetworkManager(const MockNetworkManager&) = delete;
  MockNetworkManager& operator=(const MockNetworkManager&) = delete;

  // Empty when everything started; otherwise what went wrong.
  const QString& error() const { return error_; }
  const QString& address() const { return address_; }
  qint64 busPid() const { return busPid_; }
  qint64 mockPid() const { return mockPid_; }

  // The test's own connection to the private bus.
  QDBusConnection bus() const;
  // A further connection, e.g. for the code under test; closed with this object.
  QDBusConnection newConnection();

  // Calls a method of the mock interface on /org/freedesktop (or on `path`) and waits for it.
  QDBusMessage mock(const QString& method, const QVariantList& args = {}) const;
  QDBusMessage mockOn(const QString& path, const QString& method, const QVariantList& args = {}) const;
  QVariant property(const QString& path, const QString& iface, const QString& name) const;
  // Arguments of every call of `method` received by the object at `path`, oldest first.
  QList<QVariantList> callsOf(const QString& path, const QString& method) const;
  QStringList activeConnections() const;

  // The service leaves the bus / a fresh one (empty: no connections) takes its name.
  bool stopService();
  bool startService();

 private:
  QString command(const QString& line);

  QProcess launcher_;
  QString error_;
  QString address_;
  QString name_;
  QStringList extraNames_;
  qint64 busPid_ = 0;
  qint64 mockPid_ = 0;
};
