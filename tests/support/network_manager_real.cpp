// SPDX-License-Identifier: GPL-3.0-or-later
#include "network_manager_real.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace {

QString LeerLinea(QProcess& proceso, int plazoMs) {
  QElapsedTimer reloj;
  reloj.start();
  while (!proceso.canReadLine()) {
    const int quedan = plazoMs - static_cast<int>(reloj.elapsed());
    if (quedan <= 0 || proceso.state() == QProcess::NotRunning) return {};
    proceso.waitForReadyRead(quedan);
  }
  return QString::fromUtf8(proceso.readLine()).trimmed();
}

QString PerfilEnJson(const NetworkManagerReal::Perfil& perfil) {
  QJsonObject o{{"nombre", perfil.nombre},
                {"tipo", perfil.tipo},
                {"clave", perfil.clave},
                {"prioridad", perfil.prioridad},
                {"guardar_clave", perfil.guardarClave}};
  if (perfil.usada) o.insert("usada", static_cast<double>(*perfil.usada));
  if (!perfil.interfaz.isEmpty()) o.insert("interfaz", perfil.interfaz);
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QList<QDBusObjectPath> Rutas(const QVariant& valor) {
  return qdbus_cast<QList<QDBusObjectPath>>(valor.value<QDBusArgument>());
}

}  // namespace

NetworkManagerReal::NetworkManagerReal(const Opciones& opciones) {
  QStringList argumentos{QStringLiteral(CRONOTASA_NM_REAL), QStringLiteral("servir"),
                         QStringLiteral("--cableada"),      opciones.cableada,
                         QStringLiteral("--pppd"),          opciones.pppd};
  for (const Perfil& perfil : opciones.perfiles) argumentos << QStringLiteral("--perfil") << PerfilEnJson(perfil);
  lanzador_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  lanzador_.setReadChannel(QProcess::StandardOutput);
  lanzador_.start(QStringLiteral("/usr/bin/python3"), argumentos);
  if (!lanzador_.waitForStarted(10000)) {
    error_ = QStringLiteral("no se puede ejecutar /usr/bin/python3: ") + lanzador_.errorString();
    return;
  }
  for (;;) {
    const QString linea = LeerLinea(lanzador_, 60000);
    if (linea.startsWith(u"saltar ")) {
      saltar_ = linea.mid(7);
      return;
    }
    if (linea.isEmpty() || linea.startsWith(u"error")) {
      error_ = QStringLiteral("nm_real.py no quedó listo: ") + linea;
      return;
    }
    if (linea == u"listo") break;
    if (linea.startsWith(u"direccion=")) direccion_ = linea.mid(10);
    if (linea.startsWith(u"carpeta=")) carpeta_ = linea.mid(8);
  }
  nombre_ = QStringLiteral("nm-real-") + QUuid::createUuid().toString(QUuid::Id128);
  if (!QDBusConnection::connectToBus(direccion_, nombre_).isConnected())
    error_ = QStringLiteral("no se puede conectar con ") + direccion_;
}

NetworkManagerReal::~NetworkManagerReal() {
  for (const QString& nombre : otrosNombres_) QDBusConnection::disconnectFromBus(nombre);
  if (!nombre_.isEmpty()) QDBusConnection::disconnectFromBus(nombre_);
  if (lanzador_.state() == QProcess::NotRunning) return;
  lanzador_.closeWriteChannel();  // el lanzador lo termina todo al cerrarse su entrada
  if (!lanzador_.waitForFinished(20000)) {
    // Ante SIGTERM también limpia; SIGKILL lo deja a la señal de muerte del padre de cada proceso.
    lanzador_.terminate();
    if (!lanzador_.waitForFinished(10000)) {
      lanzador_.kill();
      lanzador_.waitForFinished(2000);
    }
  }
}

QDBusConnection NetworkManagerReal::bus() const { return QDBusConnection(nombre_); }

QDBusConnection NetworkManagerReal::NuevaConexion() {
  const QString nombre = nombre_ + QStringLiteral("-") + QString::number(otrosNombres_.size());
  otrosNombres_ << nombre;
  return QDBusConnection::connectToBus(direccion_, nombre);
}

QDBusMessage NetworkManagerReal::Llamar(const QString& ruta, const QString& interfaz, const QString& metodo,
                                        const QVariantList& argumentos) const {
  QDBusMessage mensaje = QDBusMessage::createMethodCall(QString::fromLatin1(kServicio), ruta, interfaz, metodo);
  mensaje.setArguments(argumentos);
  return bus().call(mensaje, QDBus::Block, 10000);
}

QVariantMap NetworkManagerReal::Propiedades(const QString& ruta, const QString& interfaz) const {
  const QDBusMessage respuesta =
      Llamar(ruta, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"), {interfaz});
  if (respuesta.type() != QDBusMessage::ReplyMessage || respuesta.arguments().isEmpty()) return {};
  return qdbus_cast<QVariantMap>(respuesta.arguments().at(0).value<QDBusArgument>());
}

unsigned NetworkManagerReal::EstadoGlobal() const {
  return Propiedades(QString::fromLatin1(kRutaGestor), QStringLiteral("org.freedesktop.NetworkManager"))
      .value(QStringLiteral("State"))
      .toUInt();
}

QList<NetworkManagerReal::Activa> NetworkManagerReal::ConexionesActivas() const {
  QList<Activa> lista;
  const QVariantMap gestor =
      Propiedades(QString::fromLatin1(kRutaGestor), QStringLiteral("org.freedesktop.NetworkManager"));
  for (const QDBusObjectPath& ruta : Rutas(gestor.value(QStringLiteral("ActiveConnections")))) {
    const QVariantMap p = Propiedades(ruta.path(), QStringLiteral("org.freedesktop.NetworkManager.Connection.Active"));
    if (p.isEmpty()) continue;  // terminó mientras se la leía
    lista << Activa{ruta.path(), p.value(QStringLiteral("Id")).toString(), p.value(QStringLiteral("Type")).toString(),
                    p.value(QStringLiteral("Uuid")).toString(), p.value(QStringLiteral("State")).toUInt()};
  }
  return lista;
}

QList<NetworkManagerReal::Dispositivo> NetworkManagerReal::Dispositivos() const {
  QList<Dispositivo> lista;
  const QVariantMap gestor =
      Propiedades(QString::fromLatin1(kRutaGestor), QStringLiteral("org.freedesktop.NetworkManager"));
  for (const QDBusObjectPath& ruta : Rutas(gestor.value(QStringLiteral("Devices")))) {
    const QVariantMap p = Propiedades(ruta.path(), QStringLiteral("org.freedesktop.NetworkManager.Device"));
    if (p.isEmpty()) continue;
    lista << Dispositivo{ruta.path(), p.value(QStringLiteral("Interface")).toString(),
                         p.value(QStringLiteral("State")).toUInt(), 0};
  }
  return lista;
}

QString NetworkManagerReal::RutaDeAjustes(const QString& nombre) const {
  const QDBusMessage respuesta =
      Llamar(QStringLiteral("/org/freedesktop/NetworkManager/Settings"),
             QStringLiteral("org.freedesktop.NetworkManager.Settings"), QStringLiteral("ListConnections"), {});
  if (respuesta.type() != QDBusMessage::ReplyMessage) return {};
  for (const QDBusObjectPath& ruta : Rutas(respuesta.arguments().value(0))) {
    const QDBusMessage ajustes =
        Llamar(ruta.path(), QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection"),
               QStringLiteral("GetSettings"), {});
    QMap<QString, QVariantMap> mapa;
    ajustes.arguments().value(0).value<QDBusArgument>() >> mapa;
    if (mapa.value(QStringLiteral("connection")).value(QStringLiteral("id")).toString() == nombre) return ruta.path();
  }
  return {};
}

QString NetworkManagerReal::RegistroPppd() const {
  QFile archivo(carpeta_ + QStringLiteral("/pppd.log"));
  if (!archivo.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(archivo.readAll());
}

QString NetworkManagerReal::Orden(const QString& linea) {
  lanzador_.write((linea + u'\n').toUtf8());
  lanzador_.waitForBytesWritten(5000);
  return LeerLinea(lanzador_, 60000);
}

bool NetworkManagerReal::Reiniciar() { return Orden(QStringLiteral("reiniciar")).startsWith(u"hecho"); }
