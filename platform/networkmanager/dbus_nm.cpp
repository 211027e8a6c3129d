// SPDX-License-Identifier: GPL-3.0-or-later
#include "dbus_nm.h"

#include <QDBusVariant>

#include <algorithm>

namespace nm {

bool EsDeMarcado(const QString& tipo) {
  return tipo == u"gsm" || tipo == u"cdma" || tipo == u"pppoe" || tipo == u"adsl" || tipo == u"bluetooth";
}

QDBusMessage Metodo(const QString& ruta, const QString& interfaz, const QString& nombre) {
  return QDBusMessage::createMethodCall(kServicio, ruta, interfaz, nombre);
}

QDBusMessage LeerPropiedad(const QString& ruta, const QString& interfaz, const QString& nombre) {
  QDBusMessage llamada = Metodo(ruta, kPropiedades, QStringLiteral("Get"));
  llamada << interfaz << nombre;
  return llamada;
}

QVariant Desenvolver(const QVariant& valor) {
  if (valor.canConvert<QDBusVariant>()) return valor.value<QDBusVariant>().variant();
  return valor;
}

bool EsError(const QDBusMessage& respuesta) { return respuesta.type() != QDBusMessage::ReplyMessage; }

bool ServicioAusente(const QString& error) {
  return error == u"org.freedesktop.DBus.Error.ServiceUnknown" ||
         error == u"org.freedesktop.DBus.Error.NameHasNoOwner" || error == u"org.freedesktop.DBus.Error.Disconnected" ||
         error == u"org.freedesktop.DBus.Error.NoServer";
}

bool SinRespuesta(const QString& error) {
  return error == u"org.freedesktop.DBus.Error.NoReply" || error == u"org.freedesktop.DBus.Error.Timeout";
}

QString TextoServicio(const QString& error) {
  if (ServicioAusente(error))
    return QStringLiteral(
        "No se puede conectar: el servicio de conexiones de red (NetworkManager) no está en funcionamiento.");
  return QStringLiteral("No se puede conectar: el servicio de conexiones de red (NetworkManager) no responde.");
}

QString MotivoDelError(const QDBusMessage& respuesta) {
  const QString nombre = respuesta.errorName();
  if (ServicioAusente(nombre)) return QStringLiteral("el servicio de conexiones de red dejó de funcionar");
  if (SinRespuesta(nombre)) return QStringLiteral("el servicio de conexiones de red no respondió");
  if (nombre.endsWith(u".UnknownConnection")) return QStringLiteral("la conexión ya no existe");
  if (nombre.endsWith(u".UnknownDevice")) return QStringLiteral("no hay ningún módem disponible para esta conexión");
  if (nombre.endsWith(u".PermissionDenied") || nombre == u"org.freedesktop.DBus.Error.AccessDenied")
    return QStringLiteral("este usuario no tiene permiso para activar la conexión");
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
    default: return QStringLiteral("NetworkManager no dio el motivo");
  }
}

int PlazoDeLlamada(std::chrono::steady_clock::time_point limite) {
  const auto resta = std::chrono::ceil<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now()).count();
  return static_cast<int>(std::clamp<long long>(resta, 1, 25000));
}

}  // namespace nm
