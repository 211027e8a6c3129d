// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Lo que comparten los archivos del adaptador de NetworkManager: los nombres del servicio, cómo
// armar sus llamadas y leer sus respuestas, y los textos de sus motivos.

#include <QDBusMessage>
#include <QString>
#include <QVariant>

#include <chrono>

namespace nm {

inline const QString kServicio = QStringLiteral("org.freedesktop.NetworkManager");
inline const QString kRutaGestor = QStringLiteral("/org/freedesktop/NetworkManager");
inline const QString kRutaAjustes = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
inline const QString kRutaObjetos = QStringLiteral("/org/freedesktop");
inline const QString kInterfazGestor = QStringLiteral("org.freedesktop.NetworkManager");
inline const QString kInterfazAjustes = QStringLiteral("org.freedesktop.NetworkManager.Settings");
inline const QString kInterfazConexion = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
inline const QString kInterfazActiva = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
inline const QString kPropiedades = QStringLiteral("org.freedesktop.DBus.Properties");
inline const QString kObjetos = QStringLiteral("org.freedesktop.DBus.ObjectManager");

constexpr unsigned kConectadoGlobal = 70;  // NM_STATE_CONNECTED_GLOBAL
constexpr unsigned kActivando = 1;         // NM_ACTIVE_CONNECTION_STATE_*
constexpr unsigned kActivada = 2;
constexpr unsigned kDesactivada = 4;

// Las conexiones que se marcan y se pagan por tiempo, como las de acceso telefónico de Windows.
bool EsDeMarcado(const QString& tipo);

QDBusMessage Metodo(const QString& ruta, const QString& interfaz, const QString& nombre);
QDBusMessage LeerPropiedad(const QString& ruta, const QString& interfaz, const QString& nombre);
QVariant Desenvolver(const QVariant& valor);
bool EsError(const QDBusMessage& respuesta);
// El servicio no está en el bus (nunca arrancó o se fue).
bool ServicioAusente(const QString& error);
bool SinRespuesta(const QString& error);

// El aviso de un servicio ausente o mudo.
QString TextoServicio(const QString& error);
// Por qué NetworkManager rechazó la activación.
QString MotivoDelError(const QDBusMessage& respuesta);
// NMActiveConnectionStateReason, en palabras.
QString MotivoDelCorte(unsigned motivo);

// Los milisegundos que le quedan a una llamada hasta `limite`, entre 1 y 25 000.
int PlazoDeLlamada(std::chrono::steady_clock::time_point limite);

}  // namespace nm
