// SPDX-License-Identifier: GPL-3.0-or-later
#include "dbus_nm.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QMetaType>

#include <algorithm>

namespace nm {

namespace {

// Builds the D-Bus calls sent to the service and turns its loosely typed replies into checked
// values and texts for the user. A reply is first tested with EsError or TieneFirma, and then its
// argument goes to a reader such as Ruta or Ajustes, which gives nullopt unless the type matches
// exactly. Error names and reason numbers go another way, through the name predicates and the
// Motivo functions, and come out as phrases. Nothing is remembered between calls, so order matters
// only within one reply: its signature has to be checked before its arguments are indexed.
QVariant Desenvolver(const QVariant& valor) {
  if (valor.metaType() == QMetaType::fromType<QDBusVariant>()) return valor.value<QDBusVariant>().variant();
  return valor;
}

// Un valor compuesto (arreglo, diccionario) llega como QDBusArgument; antes de leerlo se mira su
// firma, porque leerlo como otra cosa corrompe la lectura o hace caer al programa.
std::optional<QDBusArgument> Compuesto(const QVariant& valor, const char* firma) {
  const QVariant v = Desenvolver(valor);
  if (v.metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
  const auto argumento = v.value<QDBusArgument>();
  // The whole signature must match: an "as" argument is refused when "ao" was asked for, even
  // though both are arrays.
  if (argumento.currentSignature() != QLatin1String(firma)) return std::nullopt;
  return argumento;
}

}  // namespace

// Matches exactly and is case-sensitive. ElegirConexion skips every saved connection for which
// this is false, so a type added here becomes eligible for dialling.
bool EsDeMarcado(const QString& tipo) {
  return tipo == u"gsm" || tipo == u"cdma" || tipo == u"pppoe" || tipo == u"adsl" || tipo == u"bluetooth";
}

QDBusMessage Metodo(const QString& ruta, const QString& interfaz, const QString& nombre) {
  return QDBusMessage::createMethodCall(kServicio, ruta, interfaz, nombre);
}

QDBusMessage LeerPropiedad(const QString& ruta, const QString& interfaz, const QString& nombre) {
  QDBusMessage llamada = Metodo(ruta, kPropiedades, QStringLiteral("Get"));
  // The message itself is addressed to the Properties interface, so the interface that owns the
  // property travels as the first argument and its name as the second.
  llamada << interfaz << nombre;
  return llamada;
}

// Tests for "not a reply" instead of "is an error", so an invalid message also counts as a
// failure.
bool EsError(const QDBusMessage& respuesta) { return respuesta.type() != QDBusMessage::ReplyMessage; }

// Disconnected also arrives without any bus traffic: IntentoDeMarcadoNm::Llamar makes up an error
// with that name when the bus is not connected.
bool ServicioAusente(const QString& error) {
  return error == u"org.freedesktop.DBus.Error.ServiceUnknown" ||
         error == u"org.freedesktop.DBus.Error.NameHasNoOwner" || error == u"org.freedesktop.DBus.Error.Disconnected" ||
         error == u"org.freedesktop.DBus.Error.NoServer";
}

// Besides real timeouts, this covers the NoReply that Llamar and Elegir produce themselves when
// the deadline passes without an answer.
bool SinRespuesta(const QString& error) {
  return error == u"org.freedesktop.DBus.Error.NoReply" || error == u"org.freedesktop.DBus.Error.Timeout";
}

bool ObjetoInexistente(const QString& error) {
  // GDBus, con el que está hecho NetworkManager, contesta UnknownMethod por un objeto que no existe.
  return error == u"org.freedesktop.DBus.Error.UnknownObject" || error == u"org.freedesktop.DBus.Error.UnknownMethod" ||
         error == u"org.freedesktop.DBus.Error.UnknownInterface";
}

bool TieneFirma(const QDBusMessage& mensaje, const char* firma) {
  // The message type is checked as well because an error reply usually carries its text as an
  // argument: with the signature alone, an error would pass for a valid "s" reply.
  return (mensaje.type() == QDBusMessage::ReplyMessage || mensaje.type() == QDBusMessage::SignalMessage) &&
         mensaje.signature() == QLatin1String(firma);
}

std::optional<QVariant> Propiedad(const QDBusMessage& respuesta) {
  if (!TieneFirma(respuesta, "v")) return std::nullopt;
  // The signature "v" guarantees exactly one argument, so at(0) has something to read.
  return Desenvolver(respuesta.arguments().at(0));
}

std::optional<unsigned> Natural(const QVariant& valor) {
  const QVariant v = Desenvolver(valor);
  // An exact type test, because toUInt alone would convert the string "70" to 70 and turn
  // unreadable values into 0, which callers could not tell from a real state 0.
  if (v.metaType() != QMetaType::fromType<uint>()) return std::nullopt;
  return v.toUInt();
}

std::optional<QString> Texto(const QVariant& valor) {
  const QVariant v = Desenvolver(valor);
  if (v.metaType() != QMetaType::fromType<QString>()) return std::nullopt;
  return v.toString();
}

std::optional<QString> Ruta(const QVariant& valor) {
  const QVariant v = Desenvolver(valor);
  // Object paths and strings are distinct D-Bus types: a plain string holding "/x" is refused
  // here, just as Texto refuses an object path.
  if (v.metaType() != QMetaType::fromType<QDBusObjectPath>()) return std::nullopt;
  return v.value<QDBusObjectPath>().path();
}

std::optional<QList<QDBusObjectPath>> Rutas(const QVariant& valor) {
  const QVariant v = Desenvolver(valor);
  // The value may already be converted or still be a raw QDBusArgument, and both forms are
  // accepted. An empty array keeps its "ao" signature, so it gives an empty list, while nullopt is
  // kept for a wrong type.
  if (v.metaType() == QMetaType::fromType<QList<QDBusObjectPath>>()) return v.value<QList<QDBusObjectPath>>();
  const auto argumento = Compuesto(v, "ao");
  if (!argumento) return std::nullopt;
  return qdbus_cast<QList<QDBusObjectPath>>(*argumento);
}

std::optional<QVariantMap> Diccionario(const QVariant& valor) {
  const QVariant v = Desenvolver(valor);
  if (v.metaType() == QMetaType::fromType<QVariantMap>()) return v.toMap();
  const auto argumento = Compuesto(v, "a{sv}");
  if (!argumento) return std::nullopt;
  return qdbus_cast<QVariantMap>(*argumento);
}

std::optional<QMap<QString, QVariantMap>> Ajustes(const QVariant& valor) {
  const auto argumento = Compuesto(valor, "a{sa{sv}}");
  if (!argumento) return std::nullopt;
  // Reading into QVariantMap also removes the variant around each setting, so the inner values
  // reach LeerConexionGuardada with their plain types.
  QMap<QString, QVariantMap> ajustes;
  *argumento >> ajustes;
  return ajustes;
}

std::optional<QStringList> Textos(const QVariant& valor) {
  const QVariant v = Desenvolver(valor);
  if (v.metaType() == QMetaType::fromType<QStringList>()) return v.toStringList();
  const auto argumento = Compuesto(v, "as");
  if (!argumento) return std::nullopt;
  return qdbus_cast<QStringList>(*argumento);
}

// Only absence is told apart; any other error name, timeouts included, gets the "no responde"
// text.
QString TextoServicio(const QString& error) {
  if (ServicioAusente(error))
    return QStringLiteral(
        "No se puede conectar: el servicio de conexiones de red (NetworkManager) no está en funcionamiento.");
  return QStringLiteral("No se puede conectar: el servicio de conexiones de red (NetworkManager) no responde.");
}

QString TextoRespuestaInesperada() {
  return QStringLiteral(
      "No se puede conectar: el servicio de conexiones de red (NetworkManager) respondió de una forma inesperada.");
}

// Returns a lowercase fragment without a final period, because Fallar places it after the
// connection name and a colon and adds the period itself. Bus failures are tested first, then the
// service's own errors by suffix, so the prefix of the error name doesn't matter.
QString MotivoDelError(const QDBusMessage& respuesta, const QString& tipo) {
  const QString nombre = respuesta.errorName();
  if (ServicioAusente(nombre)) return QStringLiteral("el servicio de conexiones de red dejó de funcionar");
  if (SinRespuesta(nombre)) return QStringLiteral("el servicio de conexiones de red no respondió");
  if (nombre.endsWith(u".UnknownConnection")) return QStringLiteral("la conexión ya no existe");
  if (nombre.endsWith(u".UnknownDevice")) {
    // NetworkManager no halló en qué dispositivo activarla: no hay módem, o no está la interfaz.
    if (tipo == u"pppoe") return QStringLiteral("no está disponible la interfaz de red por la que se marca");
    if (tipo == u"adsl") return QStringLiteral("no hay ningún módem ADSL disponible para esta conexión");
    if (tipo == u"bluetooth") return QStringLiteral("no hay ningún teléfono o módem Bluetooth disponible");
    // Reached by the remaining dial types, gsm and cdma, and by any type not listed above.
    return QStringLiteral("no hay ningún módem disponible para esta conexión");
  }
  if (nombre.endsWith(u".PermissionDenied") || nombre == u"org.freedesktop.DBus.Error.AccessDenied")
    return QStringLiteral("este usuario no tiene permiso para activar la conexión");
  // The error name stands in for an empty message, so the quotes in the phrase are not left blank.
  const QString texto = respuesta.errorMessage().isEmpty() ? nombre : respuesta.errorMessage();
  return QStringLiteral("NetworkManager respondió «%1»").arg(texto);
}

QString MotivoDelCorte(unsigned motivo) {
  switch (motivo) {
    case 2: return QStringLiteral("se desconectó desde otro programa");
    case 3: return QStringLiteral("el módem se desconectó");
    case 4: return QStringLiteral("el servicio de la conexión se detuvo");
    case 5: return QStringLiteral("no se obtuvo una dirección IP válida");
    case 6: return QStringLiteral("se agotó el tiempo de espera del módem");
    case 7: return QStringLiteral("el servicio de la conexión tardó demasiado en iniciarse");
    case 8: return QStringLiteral("no se pudo iniciar el servicio de la conexión");
    case 9: return QStringLiteral("faltan el usuario o la contraseña");
    case 10: return QStringLiteral("el proveedor rechazó el usuario o la contraseña");
    case 11: return QStringLiteral("la conexión se eliminó");
    case 12: return QStringLiteral("falló otra conexión de la que depende");
    case 13: return QStringLiteral("no se pudo preparar el módem");
    case 14: return QStringLiteral("se quitó el módem");
    // Takes 0, 1 and anything above 14. This function never returns an empty text, which lets
    // MotivoDelFallo use it as its last resort.
    default: return QStringLiteral("NetworkManager no dio el motivo");
  }
}

// A separate numbering from MotivoDelCorte: 3 is a disconnected modem there, but a device no
// longer managed here. The two kinds of reason must not be swapped.
QString MotivoDelDispositivo(unsigned motivo) {
  // Los de un marcado: PPP, módems, redes móviles, Bluetooth y ADSL.
  switch (motivo) {
    case 3: return QStringLiteral("el sistema dejó de administrar el dispositivo de la conexión");
    case 4: return QStringLiteral("no se pudo configurar el dispositivo de la conexión");
    case 5: return QStringLiteral("no se obtuvo una dirección IP");
    case 6: return QStringLiteral("venció la dirección IP de la conexión");
    case 7:
      return QStringLiteral("falta la contraseña de la conexión; guárdela en la configuración de red del sistema");
    case 12: return QStringLiteral("no se pudo iniciar el programa de conexión PPP (pppd)");
    // pppd pasa por la desconexión antes de terminar cuando el otro extremo corta la negociación:
    // así termina una autenticación rechazada.
    case 13: return QStringLiteral("el proveedor cortó la comunicación; revise el usuario y la contraseña");
    case 14: return QStringLiteral("el programa de conexión PPP (pppd) terminó sin establecer la conexión");
    case 23: return QStringLiteral("la línea da ocupado");
    case 24: return QStringLiteral("no hay tono de marcar");
    case 25: return QStringLiteral("el módem no recibió señal del otro extremo");
    case 26: return QStringLiteral("se agotó el tiempo de espera del marcado");
    case 27: return QStringLiteral("el módem no pudo marcar");
    case 28: return QStringLiteral("no se pudo preparar el módem");
    case 29: return QStringLiteral("la red móvil no aceptó el punto de acceso (APN) de la conexión");
    case 30: return QStringLiteral("el módem no está buscando la red móvil");
    case 31: return QStringLiteral("la red móvil rechazó el registro");
    case 32: return QStringLiteral("se agotó el tiempo de registro en la red móvil");
    case 33: return QStringLiteral("no se pudo registrar en la red móvil");
    case 34: return QStringLiteral("falló la comprobación del PIN");
    case 36: return QStringLiteral("se quitó el dispositivo de la conexión");
    case 38: return QStringLiteral("la conexión se eliminó");
    case 39: return QStringLiteral("se desconectó desde otro programa");
    case 40: return QStringLiteral("se perdió la señal de la línea");
    case 43: return QStringLiteral("no se encontró el módem");
    case 44: return QStringLiteral("falló la conexión Bluetooth");
    case 45: return QStringLiteral("no hay tarjeta SIM en el módem");
    case 46: return QStringLiteral("la tarjeta SIM pide el PIN");
    case 47: return QStringLiteral("la tarjeta SIM pide el PUK");
    case 48: return QStringLiteral("la tarjeta SIM no es la correcta");
    case 50: return QStringLiteral("falló otra conexión de la que depende");
    case 51: return QStringLiteral("falló la conexión del módem ADSL");
    case 52: return QStringLiteral("el servicio de módems (ModemManager) no está en funcionamiento");
    case 57: return QStringLiteral("el módem falló");
    case 59: return QStringLiteral("el PIN de la tarjeta SIM no es correcto");
    // Empty is a signal, not a message: MotivoDelFallo goes on to the next device and finally
    // falls back to MotivoDelCorte.
    default: return {};
  }
}

int PlazoDeLlamada(std::chrono::steady_clock::time_point limite) {
  // Rounds up so that a remainder of 0.4 ms counts as 1 and not as 0.
  const auto resta = std::chrono::ceil<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now()).count();
  // A limit already passed by 500 ms gives 1, since Qt reads -1 as its default timeout and would
  // wait far too long. With two minutes left the result is 25000, so a single call can end before
  // the overall limit. Clamping before the cast also keeps a distant limit from overflowing int.
  return static_cast<int>(std::clamp<long long>(resta, 1, 25000));
}

}  // namespace nm
