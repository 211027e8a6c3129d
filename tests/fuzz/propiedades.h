// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What must hold for any bytes given to the file readers; shared by the fuzz targets and by the
// regression test that replays the corpus in the ordinary build.

#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "puertos.h"
#include "registro.h"
#include "tarifa.h"

namespace propiedades {

// AgregarRegistro writes through the Disco port; this one keeps the file in memory, with the same
// contract as the real adapters, so the round trip goes through the real writer at fuzzing speed.
class DiscoEnMemoria final : public Disco {
 public:
  std::map<std::string, std::string> archivos;
  bool Existe(const std::string& r) override { return archivos.count(r) != 0; }
  LecturaArchivo Leer(const std::string& r) override {
    LecturaArchivo l;
    if (!archivos.count(r))
      l.resultado = LecturaArchivo::Resultado::NoExiste;
    else
      l.contenido = archivos[r];
    return l;
  }
  std::optional<std::string> AgregarLinea(const std::string& r, std::string_view linea) override {
    std::string& a = archivos[r];
    if (!a.empty() && a.back() != '\n') a += "\r\n";
    a.append(linea);
    return std::nullopt;
  }
  std::optional<std::string> Reemplazar(const std::string& r, std::string_view c) override {
    archivos[r] = std::string(c);
    return std::nullopt;
  }
  bool PuedeEscribirEn(const std::string&) override { return true; }
  std::optional<std::string> CrearDirectorio(const std::string&) override { return std::nullopt; }
};

inline bool MismoFloat(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// Empty when the property holds; otherwise what broke.
inline std::string ComprobarTarifa(std::string_view bytes) {
  const auto leida = LeerTextoTarifa(bytes);
  if (!leida) return {};
  const std::string escrita = TextoTarifa(*leida);
  if (escrita.find_first_of("eE") != std::string::npos) return "exponent written: " + escrita;
  const auto releida = LeerTextoTarifa(escrita);
  if (!releida) return "written tariff does not read back: " + escrita;
  if (!MismoFloat(releida->sngPrecioAlta, leida->sngPrecioAlta) ||
      !MismoFloat(releida->sngPrecioBaja, leida->sngPrecioBaja)) {
    return "tariff changed on the round trip: " + escrita;
  }
  return {};
}

inline std::string ComprobarRegistros(std::string_view bytes) {
  // The fast path for the writer's exact form must agree with the general one; a leading blank
  // forces the general path.
  for (std::size_t inicio = 0; inicio <= bytes.size();) {
    std::size_t fin = bytes.find('\n', inicio);
    if (fin == std::string_view::npos) fin = bytes.size();
    std::string_view linea = bytes.substr(inicio, fin - inicio);
    if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
    const auto directa = LeerLineaRegistro(linea);
    const auto general = LeerLineaRegistro(" " + std::string(linea));
    if (directa.has_value() != general.has_value() || (directa && !(*directa == *general)) ||
        (directa && !MismoFloat(directa->Gasto, general->Gasto))) {
      return "fast and general line readers disagree on: " + std::string(linea);
    }
    inicio = fin + 1;
  }

  const LecturaRegistros lectura = LeerTextoRegistros(bytes);
  if ((lectura.lineasIlegibles == 0) != (lectura.primeraIlegible == 0)) return "inconsistent unreadable count";

  // The text reader takes the writer's lines without looking for their end first: it must read
  // exactly what splitting the text into lines and reading each through the general path reads.
  {
    std::string_view resto = bytes;
    if (resto.substr(0, 3) == "\xEF\xBB\xBF") resto.remove_prefix(3);
    std::vector<RegistroSesion> esperados;
    std::size_t ilegibles = 0, primera = 0, numero = 0;
    while (!resto.empty()) {
      const std::size_t salto = resto.find('\n');
      std::string_view linea = resto.substr(0, salto);
      resto = salto == std::string_view::npos ? std::string_view{} : resto.substr(salto + 1);
      ++numero;
      if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
      if (linea.find_first_not_of(" \t") == std::string_view::npos) continue;
      if (const auto general = LeerLineaRegistro(" " + std::string(linea))) {
        esperados.push_back(*general);
      } else if (ilegibles++ == 0) {
        primera = numero;
      }
    }
    if (lectura.lineasIlegibles != ilegibles || lectura.primeraIlegible != primera) {
      return "text reader counts unreadable lines unlike the line reader";
    }
    if (lectura.registros.size() != esperados.size()) return "text reader and line reader read different counts";
    for (std::size_t i = 0; i < esperados.size(); ++i) {
      if (!(lectura.registros[i] == esperados[i]) || !MismoFloat(lectura.registros[i].Gasto, esperados[i].Gasto)) {
        return "text reader and line reader disagree on record " + std::to_string(i);
      }
    }
  }

  DiscoEnMemoria disco;
  for (const RegistroSesion& r : lectura.registros) {
    if (AgregarRegistro(disco, "activity.log", r)) return "in-memory append failed";
  }
  const std::string& escrito = disco.archivos["activity.log"];
  if (escrito.find_first_of("eE") != std::string::npos) return "exponent written";
  const LecturaRegistros releida = LeerTextoRegistros(escrito);
  if (releida.lineasIlegibles != 0) return "a written record does not read back";
  if (releida.registros.size() != lectura.registros.size()) return "record count changed";
  for (std::size_t i = 0; i < releida.registros.size(); ++i) {
    const RegistroSesion& a = lectura.registros[i];
    const RegistroSesion& b = releida.registros[i];
    if (a.Comienzo != b.Comienzo || a.Fin != b.Fin || a.Minutos != b.Minutos || !MismoFloat(a.Gasto, b.Gasto)) {
      return "record " + std::to_string(i) + " changed on the round trip";
    }
  }
  return {};
}

}  // namespace propiedades
