// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// El NetworkManager real de Debian, para una prueba: tests/support/nm_real.py serve lo arranca en
// espacios de red y de montajes propios, con un bus privado que hace de bus del sistema, dos pares
// veth hacia otro espacio y el pppd sustituto. Todo lo que arrancó termina con el objeto, también
// si la prueba falla; si el proceso de la prueba muere, el lanzador ve cerrarse su entrada y lo
// termina él. Donde no se puede (sin root, sin espacios de nombres) skipReason() dice por qué.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

class RealNetworkManager {
 public:
  // Un perfil guardado, escrito como archivo de claves antes de arrancar NetworkManager.
  struct Profile {
    QString name;
    QString type = QStringLiteral("pppoe");  // pppoe, gsm, cdma, adsl, bluetooth, ethernet
    // La del perfil; con el pppd sustituto decide qué pasa (véase pppd_sustituto.py).
    QString password = QStringLiteral("bien");
    std::optional<qint64> lastUsed;  // connection.timestamp, en el archivo «timestamps»
    int priority = 0;
    bool savePassword = true;
    QString interfaceName;  // vacío: dsl0 para PPPoE, ninguna para los demás
  };
  struct Options {
    QList<Profile> profiles;
    // «Cableada» en lan0: ninguna, local (sin puerta de enlace) o internet (estado global 70).
    QString wired = QStringLiteral("ninguna");
    QString pppd = QStringLiteral("sustituto");  // sustituto, real o ausente
  };
  struct Active {
    QString path, name, type, uuid;
    unsigned state = 0;
  };
  struct Device {
    QString path, interface;
    unsigned state = 0, reason = 0;
  };

  static constexpr const char* kService = "org.freedesktop.NetworkManager";
  static constexpr const char* kManager = "/org/freedesktop/NetworkManager";

  explicit RealNetworkManager(const Options& options);
  ~RealNetworkManager();
  RealNetworkManager(const RealNetworkManager&) = delete;
  RealNetworkManager& operator=(const RealNetworkManager&) = delete;

  // No vacío cuando aquí no se puede correr el NetworkManager real: la prueba se salta con esto.
  const QString& skipReason() const { return skip_; }
  // No vacío cuando algo no arrancó.
  const QString& error() const { return error_; }
  const QString& address() const { return address_; }
  const QString& folder() const { return folder_; }

  QDBusConnection bus() const;
  // Otra conexión al bus, para el código a prueba; se cierra con este objeto.
  QDBusConnection newConnection();

  unsigned globalState() const;
  QList<Active> activeConnections() const;
  QList<Device> devices() const;
  // La ruta de los ajustes del perfil con ese nombre, o vacío.
  QString settingsPath(const QString& name) const;
  // Lo que el pppd sustituto anotó.
  QString pppdLog() const;

  // NetworkManager termina (solo su proceso, como «systemctl restart») y arranca otro.
  bool restart();

 private:
  QString command(const QString& line);
  QDBusMessage call(const QString& path, const QString& iface, const QString& method, const QVariantList& args) const;
  QVariantMap properties(const QString& path, const QString& iface) const;

  QProcess launcher_;
  QString skip_;
  QString error_;
  QString address_;
  QString folder_;
  QString name_;
  QStringList extraNames_;
};
