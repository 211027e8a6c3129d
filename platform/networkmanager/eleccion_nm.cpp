// SPDX-License-Identifier: GPL-3.0-or-later
#include "eleccion_nm.h"

#include <QMetaType>

#include <utility>

#include "dbus_nm.h"
#include "diagnostico.h"

using namespace nm;

namespace {

// Un número de los ajustes: ausente vale `ausente`; de otro tipo, la conexión no se entiende.
template <typename T>
std::optional<T> Numero(const QVariantMap& seccion, const QString& clave, T ausente) {
  const auto valor = seccion.constFind(clave);
  if (valor == seccion.cend()) return ausente;
  // No unwrapping and no conversion here: a timestamp stored as int is refused when T is
  // qulonglong.
  if (valor->metaType() != QMetaType::fromType<T>()) return std::nullopt;
  return valor->value<T>();
}

}  // namespace

std::optional<ConexionGuardadaNm> LeerConexionGuardada(const QString& ruta, const QVariantMap& conexion) {
  const auto tipo = Texto(conexion.value(QStringLiteral("type")));
  const auto id = Texto(conexion.value(QStringLiteral("id")));
  const auto uuid = Texto(conexion.value(QStringLiteral("uuid")));
  const auto usada = Numero<qulonglong>(conexion, QStringLiteral("timestamp"), 0);
  const auto prioridad = Numero<int>(conexion, QStringLiteral("autoconnect-priority"), 0);
  // These test presence, not value: a timestamp of 0 passes, while an empty map fails because its
  // texts are missing.
  if (!tipo || !id || !uuid || !usada || !prioridad) return std::nullopt;
  return ConexionGuardadaNm{ruta, *id, *uuid, *tipo, *usada, *prioridad};
}

std::optional<ConexionGuardadaNm> ElegirConexion(const QList<ConexionGuardadaNm>& guardadas) {
  const ConexionGuardadaNm* mejor = nullptr;
  for (const ConexionGuardadaNm& guardada : guardadas) {
    if (!EsDeMarcado(guardada.tipo)) continue;
    qCDebug(lcMarcado, "candidata «%s» (%s), usada %llu, prioridad %d", qUtf8Printable(guardada.nombre),
            qUtf8Printable(guardada.tipo), guardada.usada, guardada.prioridad);
    // Pairs compare the date first and the priority only on a tie: (100, 0) beats (90, 50), and
    // (100, 5) beats (100, 0). The <= keeps the earlier entry when both are equal; with < the last
    // one would win.
    if (mejor && std::pair(guardada.usada, guardada.prioridad) <= std::pair(mejor->usada, mejor->prioridad)) continue;
    mejor = &guardada;
  }
  if (!mejor) return std::nullopt;
  // Copies the entry, because mejor points into the caller's list.
  return *mejor;
}
