// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Qué se marca, decidido sin el bus: sobre los ajustes ya leídos de las conexiones guardadas.

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// Una conexión guardada, con lo que de sus ajustes importa para elegirla y marcarla.
struct ConexionGuardadaNm {
  QString ruta;  // la de sus ajustes en el bus
  QString nombre;
  QString uuid;
  QString tipo;
  qulonglong usada = 0;  // la última vez que se activó, en segundos desde 1970 (0: nunca)
  int prioridad = 0;
};

// La sección «connection» de los ajustes de `ruta`. Un número ausente vale 0; nada si falta un texto
// o si algún campo es de otro tipo: una conexión así se deja de lado, no se adivina.
std::optional<ConexionGuardadaNm> LeerConexionGuardada(const QString& ruta, const QVariantMap& conexion);

// Entre las de acceso telefónico, la usada más recientemente; a igual fecha, la de mayor prioridad;
// a igualdad, la primera de la lista. Nada si no hay ninguna de marcado.
std::optional<ConexionGuardadaNm> ElegirConexion(const QList<ConexionGuardadaNm>& guardadas);
