// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// El lector en dos hilos frente al lector único, sobre cualesquiera bytes: partido tras el primer
// LF desde cualquier byte, da los mismos registros en el mismo orden, bit a bit, y las mismas
// líneas ilegibles. Lo comparten fuzz_en_dos y la prueba que repite el corpus.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lectura_en_dos.h"
#include "propiedades.h"
#include "registro.h"

namespace propiedades {

// Lo que da el lector en dos hilos partido desde `corte`, con el archivo llegado de a `parte` bytes.
inline LecturaRegistros LeerEnDos(std::string_view bytes, std::size_t corte, std::size_t parte) {
  LectorEnDos lector(corte);
  lector.Tamanio(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); i += parte) lector.Recibir(bytes.substr(i, parte));
  LecturaEnDos leido = lector.Terminar();
  LecturaRegistros juntos = std::move(leido.lectura);
  juntos.registros.insert(juntos.registros.end(), leido.siguientes.begin(), leido.siguientes.end());
  return juntos;
}

inline std::string CompararConUnLector(const LecturaRegistros& partido, const LecturaRegistros& uno,
                                       const std::string& como) {
  if (partido.lineasIlegibles != uno.lineasIlegibles || partido.primeraIlegible != uno.primeraIlegible) {
    return como + ": cuenta las líneas ilegibles distinto que un solo lector (" +
           std::to_string(partido.lineasIlegibles) + " desde la " + std::to_string(partido.primeraIlegible) + ", uno " +
           std::to_string(uno.lineasIlegibles) + " desde la " + std::to_string(uno.primeraIlegible) + ")";
  }
  if (!MismosRegistros(partido.registros, uno.registros)) return como + ": los registros no son los de un solo lector";
  return {};
}

// Con `todos`, partido desde muchos bytes (el corpus; ver arriba); si no, desde el que eligen los
// dos primeros bytes. El tercero elige el tamaño de las partes.
inline std::string ComprobarEnDos(std::string_view bytes, bool todos = false) {
  const auto byte = [bytes](std::size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
  const LecturaRegistros uno = LeerTextoRegistros(bytes);
  std::vector<std::size_t> cortes;
  if (todos) {
    // El corte cae tras el primer LF desde el byte dado: en un archivo chico se prueba cada byte; en
    // uno más grande, los bytes junto a cada fin de línea (donde el corte cambia de línea y de
    // parte), los del principio y los del final. Cada corte lanza un hilo: con cada byte de los
    // archivos grandes esta prueba tardaba más de un minuto en dos procesadores ocupados.
    constexpr std::size_t kCadaByteHasta = 1024;
    constexpr std::size_t kJunto = 3;
    for (std::size_t corte = 0; corte <= bytes.size(); ++corte) {
      bool junto = bytes.size() <= kCadaByteHasta || corte < kJunto * 16 || bytes.size() - corte < kJunto * 16;
      for (std::size_t i = corte > kJunto ? corte - kJunto : 0; !junto && i <= corte + kJunto && i < bytes.size(); ++i)
        junto = bytes[i] == '\n' || bytes[i] == '\r';
      if (junto) cortes.push_back(corte);
    }
  } else {
    cortes.push_back((byte(0) << 8 | byte(1)) % (bytes.size() + 1));
  }
  const std::size_t parte = 1 + byte(2) % 97;
  for (const std::size_t corte : cortes) {
    for (const std::size_t partes : {bytes.size() + 1, parte}) {
      if (auto error = CompararConUnLector(LeerEnDos(bytes, corte, partes), uno, "en dos"); !error.empty())
        return error + " (corte desde el byte " + std::to_string(corte) + ", partes de " + std::to_string(partes) + ")";
    }
  }
  return {};
}

}  // namespace propiedades
