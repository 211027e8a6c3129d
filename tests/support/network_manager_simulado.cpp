// SPDX-License-Identifier: GPL-3.0-or-later
#include "network_manager_simulado.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <signal.h>
#include <sys/types.h>

namespace {

// Runs a launcher script that provides a private bus with a simulated NetworkManager, and lets a
// test steer and inspect it. Control takes two paths: stopping and starting the service are text
// orders to the launcher, while mock methods and property reads are blocking D-Bus calls. The pids
// from the announcement are kept for the destructor, which kills the process groups itself if the
// launcher does not close in time. PararServicio and ArrancarServicio therefore keep pidServicio_
// in step with the running service.
constexpr int kPlazoMs = 20000;  // para cada línea del lanzador

}  // namespace

NetworkManagerSimulado::NetworkManagerSimulado(const Opciones& opciones) {
  QStringList argumentos{QStringLiteral(CRONOTASA_NM_SIMULADO),
                         QStringLiteral("servir"),
                         QStringLiteral("--estado"),
                         QString::number(opciones.estado),
                         QStringLiteral("--demora-marcado-ms"),
                         QString::number(opciones.demoraMarcadoMs)};
  // Without the service the bus still comes up, and ArrancarServicio can be asked for one later.
  if (!opciones.servicio) argumentos << QStringLiteral("--sin-servicio");
  if (!opciones.conexion.isEmpty()) argumentos << QStringLiteral("--conexion") << opciones.conexion;
  // Keeps stderr apart from the announcement on stdout, so that its text can be quoted in error_
  // below.
  error_ = lanzador_.Arrancar(argumentos, QProcess::SeparateChannels);
  if (!error_.isEmpty()) return;
  const Lanzador::Anuncio anuncio = lanzador_.LeerAnuncio(kPlazoMs);
  // Los pids, aunque no haya quedado listo: el destructor los necesita para no dejar nada atrás.
  pidBus_ = anuncio.valores.value(QStringLiteral("pid_bus")).toLongLong();
  // A pid that was not announced reads as an empty text and becomes 0, which the destructor passes
  // over.
  pidServicio_ = anuncio.valores.value(QStringLiteral("pid_servicio")).toLongLong();
  if (!anuncio.listo) {
    error_ = QStringLiteral("el lanzador no quedó listo: ") + lanzador_.Errores();
    return;
  }
  direccion_ = anuncio.valores.value(QStringLiteral("direccion"));
  error_ = lanzador_.Conectar(direccion_, QStringLiteral("prueba-"));
}

NetworkManagerSimulado::~NetworkManagerSimulado() {
  // Al cerrarse su entrada, el lanzador para los dos demonios.
  if (lanzador_.Cerrar(8000)) return;
  lanzador_.Forzar(0);
  // Si el lanzador no pudo, nada de lo que arrancó debe sobrevivir a la prueba (cada demonio
  // encabeza su propio grupo de procesos).
  for (qint64 pid : {pidServicio_, pidBus_}) {
    // A negative pid addresses the whole group: 4321 becomes kill(-4321), which also reaches the
    // daemon's children. The check for > 0 matters, because kill(0) would signal the test's own
    // process group.
    if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
  }
}

QDBusConnection NetworkManagerSimulado::bus() const { return lanzador_.bus(); }

QDBusConnection NetworkManagerSimulado::NuevaConexion() { return lanzador_.NuevaConexion(); }

QDBusMessage NetworkManagerSimulado::Ordenar(const QString& metodo, const QVariantList& argumentos) const {
  return OrdenarEn(QString::fromLatin1(kRutaRaiz), metodo, argumentos);
}

// The interface is fixed to the mock's, so this reaches the simulation's controls and not
// NetworkManager's own methods. A failure is returned as an error message for the caller to check.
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
  // Get wraps its answer in a D-Bus variant; this takes off that layer, so a State of 70 comes out
  // as a plain unsigned 70. On failure the caller gets an invalid QVariant instead.
  return respuesta.arguments().at(0).value<QDBusVariant>().variant();
}

// An empty list can mean no calls or a failed query. Walks the marshalled reply by hand, and each
// begin needs its matching end before the next element can be read.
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
    // lista is const, which selects the reading overload; the non-const one would open a structure
    // for writing.
    lista.beginStructure();
    // The time is not returned, but it has to be read to move on to the arguments behind it.
    lista >> momento;
    lista.beginArray();
    while (!lista.atEnd()) {
      QDBusVariant valor;
      lista >> valor;
      argumentos << valor.variant();
    }
    lista.endArray();
    lista.endStructure();
    // A call without arguments still adds an empty list, so the size of the result is the number
    // of calls.
    llamadas << argumentos;
  }
  lista.endArray();
  return llamadas;
}

QStringList NetworkManagerSimulado::ConexionesActivas() const {
  QStringList rutas;
  const QVariant valor = Propiedad(QString::fromLatin1(kRutaGestor), QString::fromLatin1(kInterfazGestor),
                                   QStringLiteral("ActiveConnections"));
  // Casting from the QVariant copes with a failed read: an invalid value gives an empty list.
  for (const QDBusObjectPath& ruta : qdbus_cast<QList<QDBusObjectPath>>(valor)) rutas << ruta.path();
  return rutas;
}

bool NetworkManagerSimulado::PararServicio() {
  if (lanzador_.Orden(QStringLiteral("parar-servicio"), kPlazoMs) != u"hecho") return false;
  // Cleared only once the stop is confirmed. A leftover pid could make the destructor signal a
  // group that no longer exists or whose number has been reused.
  pidServicio_ = 0;
  return true;
}

bool NetworkManagerSimulado::ArrancarServicio() {
  const QString respuesta = lanzador_.Orden(QStringLiteral("arrancar-servicio"), kPlazoMs);
  if (!respuesta.startsWith(u"hecho pid_servicio=")) return false;
  // The prefix is 19 characters long, so "hecho pid_servicio=4321" yields 4321. The new pid
  // replaces the old one for the destructor's benefit.
  pidServicio_ = respuesta.mid(19).toLongLong();
  return true;
}
