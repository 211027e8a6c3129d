// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// El lector de activity.log de ahora frente al de antes, sobre cualesquiera bytes: los mismos
// registros, bit a bit, y las mismas líneas ilegibles. Lo comparten fuzz_diferencias y la prueba
// que repite el corpus.

#include <string>
#include <string_view>

#include "disco_en_memoria.h"
#include "lector_anterior.h"
#include "propiedades.h"
#include "registro.h"

namespace propiedades {

// El lector de antes solo tomaba el LF por fin de línea; el de ahora toma también un CR suelto. Con
// cada CR suelto vuelto CR LF, el de antes ve las mismas líneas, con el mismo largo.
inline std::string CrSueltosEnCrLf(std::string_view bytes) {
  std::string texto;
  texto.reserve(bytes.size() + bytes.size() / 8);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    texto.push_back(bytes[i]);
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) texto.push_back('\n');
  }
  return texto;
}

inline std::string CompararConElAnterior(const LecturaRegistros& ahora, const LecturaRegistros& antes,
                                         const std::string& como) {
  if (ahora.lineasIlegibles != antes.lineasIlegibles || ahora.primeraIlegible != antes.primeraIlegible) {
    return como + ": cuenta las líneas ilegibles distinto que el lector de antes (" +
           std::to_string(ahora.lineasIlegibles) + " desde la " + std::to_string(ahora.primeraIlegible) + ", antes " +
           std::to_string(antes.lineasIlegibles) + " desde la " + std::to_string(antes.primeraIlegible) + ")";
  }
  if (!MismosRegistros(ahora.registros, antes.registros))
    return como + ": los registros no son los del lector de antes";
  return {};
}

// El primer byte elige el tamaño de las partes en que llega el archivo.
inline std::string ComprobarDiferencias(std::string_view bytes) {
  const LecturaRegistros antes = anterior::LeerTextoRegistros(CrSueltosEnCrLf(bytes));
  if (auto error = CompararConElAnterior(LeerTextoRegistros(bytes), antes, "de una vez"); !error.empty()) return error;
  DiscoEnMemoria disco;
  disco.archivos["activity.log"] = std::string(bytes);
  disco.parte = 1 + (bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % 97);
  if (auto error = CompararConElAnterior(LeerRegistros(disco, "activity.log"), antes, "por partes"); !error.empty())
    return error + " (partes de " + std::to_string(disco.parte) + ")";
  return {};
}

}  // namespace propiedades
