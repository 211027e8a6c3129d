// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fecha.h"

class Disco;

// Una conexión cobrada, una línea de activity.log.
struct RegistroSesion {
  FechaHora Comienzo{};
  FechaHora Fin{};
  int32_t Minutos = 0;
  float Gasto = 0;

  friend bool operator==(const RegistroSesion&, const RegistroSesion&) = default;
};

struct LecturaRegistros {
  std::vector<RegistroSesion> registros;  // en el orden del archivo
  bool falta = false;                     // no había archivo
  std::string error;                      // el motivo, si no se pudo leer
  std::size_t lineasIlegibles = 0;
  std::size_t primeraIlegible = 0;  // número de línea, desde 1; 0 si no hubo
};

// La línea del registro con su CR LF.
std::string TextoRegistro(const RegistroSesion& registro);

// Una línea sin su salto; nada si no es un registro.
std::optional<RegistroSesion> LeerLineaRegistro(std::string_view linea);

// Todo el contenido de un activity.log: salta las líneas en blanco y cuenta las ilegibles.
LecturaRegistros LeerTextoRegistros(std::string_view texto);

// Devuelve el motivo si no se pudo escribir.
[[nodiscard]] std::optional<std::string> AgregarRegistro(Disco& disco, const std::string& ruta,
                                                         const RegistroSesion& registro);

LecturaRegistros LeerRegistros(Disco& disco, const std::string& ruta);
