// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Lo que comparten los archivos del adaptador de NetworkManager: los nombres del servicio, cómo
// armar sus llamadas y leer sus respuestas, y los textos de sus motivos.

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <optional>

namespace nm {

inline const QString kServicio = QStringLiteral("org.freedesktop.NetworkManager");
inline const QString kRutaGestor = QStringLiteral("/org/freedesktop/NetworkManager");
inline const QString kRutaAjustes = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
inline const QString kRutaObjetos = QStringLiteral("/org/freedesktop");
inline const QString kInterfazGestor = QStringLiteral("org.freedesktop.NetworkManager");
inline const QString kInterfazAjustes = QStringLiteral("org.freedesktop.NetworkManager.Settings");
inline const QString kInterfazConexion = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
inline const QString kInterfazActiva = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
inline const QString kInterfazDispositivo = QStringLiteral("org.freedesktop.NetworkManager.Device");
inline const QString kPropiedades = QStringLiteral("org.freedesktop.DBus.Properties");
inline const QString kObjetos = QStringLiteral("org.freedesktop.DBus.ObjectManager");

constexpr unsigned kConectadoGlobal = 70;  // NM_STATE_CONNECTED_GLOBAL
constexpr unsigned kActivando = 1;         // NM_ACTIVE_CONNECTION_STATE_*
constexpr unsigned kActivada = 2;
constexpr unsigned kDesactivada = 4;
constexpr unsigned kDispositivoDesconectado = 30;  // NM_DEVICE_STATE_*
constexpr unsigned kDispositivoDesactivando = 110;
constexpr unsigned kDispositivoFallido = 120;

// Las conexiones que se marcan y se pagan por tiempo, como las de acceso telefónico de Windows.
bool EsDeMarcado(const QString& tipo);

QDBusMessage Metodo(const QString& ruta, const QString& interfaz, const QString& nombre);
QDBusMessage LeerPropiedad(const QString& ruta, const QString& interfaz, const QString& nombre);
bool EsError(const QDBusMessage& respuesta);
// El servicio no está en el bus (nunca arrancó o se fue).
bool ServicioAusente(const QString& error);
bool SinRespuesta(const QString& error);
// El objeto pedido ya no existe (una conexión activa que terminó, por ejemplo).
bool ObjetoInexistente(const QString& error);

// Un servicio que responde con otros tipos que los suyos no debe hacer caer al programa: cada
// respuesta y cada señal se mira antes de leerla. Cada una de estas da nada si el valor no es
// del tipo D-Bus esperado.
//   TieneFirma   los argumentos del mensaje son exactamente `firma` («u», «ao», «a{sa{sv}}»…)
//   Propiedad    la respuesta de Properties.Get («v»), ya sin envolver
//   Natural «u», Texto «s», Ruta «o», Rutas «ao», Diccionario «a{sv}», Ajustes «a{sa{sv}}»,
//   Textos «as»
bool TieneFirma(const QDBusMessage& mensaje, const char* firma);
std::optional<QVariant> Propiedad(const QDBusMessage& respuesta);
std::optional<unsigned> Natural(const QVariant& valor);
std::optional<QString> Texto(const QVariant& valor);
std::optional<QString> Ruta(const QVariant& valor);
std::optional<QList<QDBusObjectPath>> Rutas(const QVariant& valor);
std::optional<QVariantMap> Diccionario(const QVariant& valor);
std::optional<QMap<QString, QVariantMap>> Ajustes(const QVariant& valor);
std::optional<QStringList> Textos(const QVariant& valor);

// El aviso de un servicio ausente o mudo.
QString TextoServicio(const QString& error);
// El de un servicio que respondió con tipos que no son los suyos.
QString TextoRespuestaInesperada();
// Por qué NetworkManager rechazó la activación de una conexión de tipo `tipo` («gsm», «pppoe»…).
QString MotivoDelError(const QDBusMessage& respuesta, const QString& tipo);
// NMActiveConnectionStateReason, en palabras.
QString MotivoDelCorte(unsigned motivo);
// NMDeviceStateReason, en palabras; vacío si no dice más que el de la conexión activa.
QString MotivoDelDispositivo(unsigned motivo);

// Los milisegundos que le quedan a una llamada hasta `limite`, entre 1 y 25 000.
int PlazoDeLlamada(std::chrono::steady_clock::time_point limite);

}  // namespace nm
