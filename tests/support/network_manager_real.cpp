// SPDX-License-Identifier: GPL-3.0-or-later
#include "network_manager_real.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

// Starts the launcher script, waits for its announcement, connects to the private bus whose
// address it gives, and then answers questions about NetworkManager over that bus. The constructor
// does all the setup and records the outcome in saltar_ or error_; the queries need both to be
// empty. State queries go through Llamar and mostly Propiedades, which block and turn a failed
// call into an empty result. Restarting goes through the launcher's own line channel instead, and
// the pppd log is read from a file in the announced folder.
constexpr int kPlazoMs = 60000;  // para cada línea del lanzador: arrancar NetworkManager lleva su tiempo

// The keys are the ones the launcher receives, whatever the fields are called here. usada and
// interfaz are left out when unset, so the other side can tell "not given" from a real value. A
// profile with just the name "casa" becomes
// {"clave":"bien","guardar_clave":true,"nombre":"casa","prioridad":0,"tipo":"pppoe"}.
QString PerfilEnJson(const NetworkManagerReal::Perfil& perfil) {
  QJsonObject o{{"nombre", perfil.nombre},
                {"tipo", perfil.tipo},
                {"clave", perfil.clave},
                {"prioridad", perfil.prioridad},
                {"guardar_clave", perfil.guardarClave}};
  // A double holds whole numbers exactly up to 2^53, far beyond any timestamp in seconds.
  if (perfil.usada) o.insert("usada", static_cast<double>(*perfil.usada));
  if (!perfil.interfaz.isEmpty()) o.insert("interfaz", perfil.interfaz);
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// QtDBus delivers an array of object paths still marshalled inside a QDBusArgument, so it has to
// be taken out of the variant before it can be cast to a list.
QList<QDBusObjectPath> Rutas(const QVariant& valor) {
  return qdbus_cast<QList<QDBusObjectPath>>(valor.value<QDBusArgument>());
}

}  // namespace

NetworkManagerReal::NetworkManagerReal(const Opciones& opciones) {
  QStringList argumentos{QStringLiteral(CRONOTASA_NM_REAL), QStringLiteral("servir"),
                         QStringLiteral("--cableada"),      opciones.cableada,
                         QStringLiteral("--pppd"),          opciones.pppd};
  // One flag and one JSON text per profile, in the order of the list; with no profiles no flag is
  // added.
  for (const Perfil& perfil : opciones.perfiles) argumentos << QStringLiteral("--perfil") << PerfilEnJson(perfil);
  // Forwarding stderr lets the launcher's messages appear in the test's own output, while stdout
  // stays available for the announcement.
  error_ = lanzador_.Arrancar(argumentos, QProcess::ForwardedErrorChannel);
  if (!error_.isEmpty()) return;
  const Lanzador::Anuncio anuncio = lanzador_.LeerAnuncio(kPlazoMs);
  // Looked at before listo, so that a machine that cannot run this is reported as a skip and not
  // as a failure. "saltar sin root" leaves "sin root", since the prefix is 7 characters long.
  if (anuncio.otra.startsWith(u"saltar ")) {
    saltar_ = anuncio.otra.mid(7);
    return;
  }
  if (!anuncio.listo) {
    error_ = QStringLiteral("nm_real.py no quedó listo: ") + anuncio.otra;
    return;
  }
  direccion_ = anuncio.valores.value(QStringLiteral("direccion"));
  carpeta_ = anuncio.valores.value(QStringLiteral("carpeta"));
  // An empty result means connected. The address and folder are already stored, so they can be
  // inspected even if this step fails.
  error_ = lanzador_.Conectar(direccion_, QStringLiteral("nm-real-"));
}

NetworkManagerReal::~NetworkManagerReal() {
  // El lanzador lo termina todo al cerrarse su entrada; ante SIGTERM también limpia, y SIGKILL lo deja
  // a la señal de muerte del padre de cada proceso.
  if (!lanzador_.Cerrar(20000)) lanzador_.Forzar(10000);
}

QDBusConnection NetworkManagerReal::bus() const { return lanzador_.bus(); }

QDBusConnection NetworkManagerReal::NuevaConexion() { return lanzador_.NuevaConexion(); }

// Waits up to 10 seconds without running the event loop. A failure comes back as a message of type
// ErrorMessage, so callers look at type() before using the arguments.
QDBusMessage NetworkManagerReal::Llamar(const QString& ruta, const QString& interfaz, const QString& metodo,
                                        const QVariantList& argumentos) const {
  QDBusMessage mensaje = QDBusMessage::createMethodCall(QString::fromLatin1(kServicio), ruta, interfaz, metodo);
  mensaje.setArguments(argumentos);
  return bus().call(mensaje, QDBus::Block, 10000);
}

QVariantMap NetworkManagerReal::Propiedades(const QString& ruta, const QString& interfaz) const {
  const QDBusMessage respuesta =
      Llamar(ruta, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"), {interfaz});
  // An error reply can carry arguments too, namely its text, so having arguments is not enough to
  // treat the reply as a property map.
  if (respuesta.type() != QDBusMessage::ReplyMessage || respuesta.arguments().isEmpty()) return {};
  return qdbus_cast<QVariantMap>(respuesta.arguments().at(0).value<QDBusArgument>());
}

// Gives 0 when the properties cannot be read, the same number NetworkManager uses for an unknown
// state.
unsigned NetworkManagerReal::EstadoGlobal() const {
  return Propiedades(QString::fromLatin1(kRutaGestor), QStringLiteral("org.freedesktop.NetworkManager"))
      .value(QStringLiteral("State"))
      .toUInt();
}

// One call fetches the list and one more is made per connection, so the result is not a snapshot
// of a single instant.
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
    // A device can vanish between the two reads; its empty map would otherwise become an entry
    // without interface or state.
    if (p.isEmpty()) continue;
    lista << Dispositivo{ruta.path(), p.value(QStringLiteral("Interface")).toString(),
                         p.value(QStringLiteral("State")).toUInt(), 0};
  }
  return lista;
}

// Asks for the settings of one profile after another and stops at the first match. NetworkManager
// does not require ids to be unique, so with two equal names the one listed first wins.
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
    // The reply is a map of sections, each a map of its own, such as "connection" holding "id";
    // hence the two levels.
    ajustes.arguments().value(0).value<QDBusArgument>() >> mapa;
    if (mapa.value(QStringLiteral("connection")).value(QStringLiteral("id")).toString() == nombre) return ruta.path();
  }
  return {};
}

// Reads the whole file again on each call. An empty result can mean that the file cannot be opened
// as well as that nothing was written.
QString NetworkManagerReal::RegistroPppd() const {
  QFile archivo(carpeta_ + QStringLiteral("/pppd.log"));
  if (!archivo.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(archivo.readAll());
}

// Just the start of the reply is compared, so text after "hecho" does not matter. Nothing stored
// here needs updating, as this object keeps no pid of NetworkManager.
bool NetworkManagerReal::Reiniciar() {
  return lanzador_.Orden(QStringLiteral("reiniciar"), kPlazoMs).startsWith(u"hecho");
}
