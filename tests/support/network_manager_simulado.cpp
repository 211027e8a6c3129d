// SPDX-License-Identifier: GPL-3.0-or-later
#include "network_manager_simulado.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QUuid>

#include <signal.h>
#include <sys/types.h>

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

}  // namespace

NetworkManagerSimulado::NetworkManagerSimulado(const Opciones& opciones) {
  QStringList argumentos{QStringLiteral(CRONOTASA_NM_SIMULADO),
                         QStringLiteral("servir"),
                         QStringLiteral("--estado"),
                         QString::number(opciones.estado),
                         QStringLiteral("--demora-marcado-ms"),
                         QString::number(opciones.demoraMarcadoMs)};
  if (!opciones.servicio) argumentos << QStringLiteral("--sin-servicio");
  if (!opciones.conexion.isEmpty()) argumentos << QStringLiteral("--conexion") << opciones.conexion;
  lanzador_.setProcessChannelMode(QProcess::SeparateChannels);
  lanzador_.setReadChannel(QProcess::StandardOutput);
  lanzador_.start(QStringLiteral("/usr/bin/python3"), argumentos);
  if (!lanzador_.waitForStarted(10000)) {
    error_ = QStringLiteral("no se puede ejecutar /usr/bin/python3: ") + lanzador_.errorString();
    return;
  }
  for (;;) {
    const QString linea = LeerLinea(lanzador_, 20000);
    if (linea.isEmpty()) {
      error_ = QStringLiteral("el lanzador no quedó listo: ") + QString::fromUtf8(lanzador_.readAllStandardError());
      return;
    }
    if (linea == u"listo") break;
    if (linea.startsWith(u"direccion=")) direccion_ = linea.mid(10);
    if (linea.startsWith(u"pid_bus=")) pidBus_ = linea.mid(8).toLongLong();
    if (linea.startsWith(u"pid_servicio=")) pidServicio_ = linea.mid(13).toLongLong();
  }
  nombre_ = QStringLiteral("prueba-") + QUuid::createUuid().toString(QUuid::Id128);
  if (!QDBusConnection::connectToBus(direccion_, nombre_).isConnected())
    error_ = QStringLiteral("no se puede conectar con ") + direccion_;
}

NetworkManagerSimulado::~NetworkManagerSimulado() {
  for (const QString& nombre : otrosNombres_) QDBusConnection::disconnectFromBus(nombre);
  if (!nombre_.isEmpty()) QDBusConnection::disconnectFromBus(nombre_);
  bool limpio = false;
  if (lanzador_.state() != QProcess::NotRunning) {
    lanzador_.closeWriteChannel();  // al cerrarse su entrada, el lanzador para los dos demonios
    limpio =
        lanzador_.waitForFinished(8000) && lanzador_.exitStatus() == QProcess::NormalExit && lanzador_.exitCode() == 0;
    if (!limpio) {
      lanzador_.kill();
      lanzador_.waitForFinished(2000);
    }
  }
  // Si el lanzador no pudo, nada de lo que arrancó debe sobrevivir a la prueba (cada demonio
  // encabeza su propio grupo de procesos).
  if (!limpio) {
    for (qint64 pid : {pidServicio_, pidBus_}) {
      if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
    }
  }
}

QDBusConnection NetworkManagerSimulado::bus() const { return QDBusConnection(nombre_); }

QDBusConnection NetworkManagerSimulado::NuevaConexion() {
  const QString nombre = nombre_ + QStringLiteral("-") + QString::number(otrosNombres_.size());
  otrosNombres_ << nombre;
  return QDBusConnection::connectToBus(direccion_, nombre);
}

QDBusMessage NetworkManagerSimulado::Ordenar(const QString& metodo, const QVariantList& argumentos) const {
  return OrdenarEn(QString::fromLatin1(kRutaRaiz), metodo, argumentos);
}

QDBusMessage NetworkManagerSimulado::OrdenarEn(const QString& ruta, const QString& metodo,
                                               const QVariantList& argumentos) const {
  QDBusMessage llamada =
      QDBusMessage::createMethodCall(QString::fromLatin1(kServicio), ruta, QString::fromLatin1(kInterfazMock), metodo);
  llamada.setArguments(argumentos);
  return bus().call(llamada, QDBus::Block, 10000);
}

QVariant NetworkManagerSimulado::Propiedad(const QString& ruta, const QString& interfaz, const QString& nombre) const {
  QDBusMessage llamada = QDBusMessage::createMethodCall(
      QString::fromLatin1(kServicio), ruta, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  llamada << interfaz << nombre;
  const QDBusMessage respuesta = bus().call(llamada, QDBus::Block, 10000);
  if (respuesta.type() != QDBusMessage::ReplyMessage || respuesta.arguments().isEmpty()) return {};
  return respuesta.arguments().at(0).value<QDBusVariant>().variant();
}

QList<QVariantList> NetworkManagerSimulado::LlamadasA(const QString& ruta, const QString& metodo) const {
  const QDBusMessage respuesta = OrdenarEn(ruta, QStringLiteral("GetMethodCalls"), {metodo});
  QList<QVariantList> llamadas;
  if (respuesta.type() != QDBusMessage::ReplyMessage || respuesta.arguments().isEmpty()) return llamadas;
  // a(tav): (momento, argumentos)
  const QDBusArgument lista = respuesta.arguments().at(0).value<QDBusArgument>();
  lista.beginArray();
  while (!lista.atEnd()) {
    qulonglong momento = 0;
    QVariantList argumentos;
    lista.beginStructure();
    lista >> momento;
    lista.beginArray();
    while (!lista.atEnd()) {
      QDBusVariant valor;
      lista >> valor;
      argumentos << valor.variant();
    }
    lista.endArray();
    lista.endStructure();
    llamadas << argumentos;
  }
  lista.endArray();
  return llamadas;
}

QStringList NetworkManagerSimulado::ConexionesActivas() const {
  QStringList rutas;
  const QVariant valor = Propiedad(QString::fromLatin1(kRutaGestor), QString::fromLatin1(kInterfazGestor),
                                   QStringLiteral("ActiveConnections"));
  for (const QDBusObjectPath& ruta : qdbus_cast<QList<QDBusObjectPath>>(valor)) rutas << ruta.path();
  return rutas;
}

QString NetworkManagerSimulado::Orden(const QString& linea) {
  lanzador_.write((linea + u'\n').toUtf8());
  lanzador_.waitForBytesWritten(5000);
  return LeerLinea(lanzador_, 20000);
}

bool NetworkManagerSimulado::PararServicio() {
  if (Orden(QStringLiteral("parar-servicio")) != u"hecho") return false;
  pidServicio_ = 0;
  return true;
}

bool NetworkManagerSimulado::ArrancarServicio() {
  const QString respuesta = Orden(QStringLiteral("arrancar-servicio"));
  if (!respuesta.startsWith(u"hecho pid_servicio=")) return false;
  pidServicio_ = respuesta.mid(19).toLongLong();
  return true;
}
