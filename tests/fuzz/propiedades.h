// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Lo que debe valer para cualesquiera bytes que reciban los lectores de archivos; lo comparten los
// objetivos de fuzzing y la prueba que repite el corpus en la construcción de siempre.

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "disco_en_memoria.h"
#include "horario.h"
#include "limite.h"
#include "registro.h"
#include "tarifa.h"

namespace propiedades {

inline bool MismoFloat(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// Vacío cuando la propiedad vale; si no, lo que se rompió.
inline std::string ComprobarTarifa(std::string_view bytes) {
  const auto leida = LeerTextoTarifa(bytes);
  if (!leida) return {};
  const std::string escrita = TextoTarifa(*leida);
  if (escrita.find_first_of("eE") != std::string::npos) return "se escribió un exponente: " + escrita;
  const auto releida = LeerTextoTarifa(escrita);
  if (!releida) return "la tarifa escrita no se vuelve a leer: " + escrita;
  if (!MismoFloat(releida->sngPrecioAlta, leida->sngPrecioAlta) ||
      !MismoFloat(releida->sngPrecioBaja, leida->sngPrecioBaja)) {
    return "la tarifa cambió en la ida y vuelta: " + escrita;
  }
  return {};
}

// La próxima línea de resto como la separa un editor (en CR LF, LF o un CR suelto), sin su fin;
// `largo` cuenta su CR, si lo tiene.
inline std::string_view PartirLinea(std::string_view& resto, std::size_t& largo) {
  const std::size_t salto = resto.find_first_of("\r\n");
  const std::string_view linea = resto.substr(0, salto);
  largo = linea.size();
  if (salto == std::string_view::npos) {
    resto = {};
  } else if (resto[salto] == '\r') {
    ++largo;
    resto.remove_prefix(salto + (salto + 1 < resto.size() && resto[salto + 1] == '\n' ? 2 : 1));
  } else {
    resto.remove_prefix(salto + 1);
  }
  return linea;
}

// Lo que da partir el texto en líneas y leer cada una por el camino general: una línea de más de
// `largoMaximo` bytes (con su CR) es ilegible tenga lo que tenga.
struct Esperado {
  std::vector<RegistroSesion> registros;
  std::size_t ilegibles = 0, primera = 0;
};

inline Esperado LineaPorLinea(std::string_view resto, std::size_t largoMaximo) {
  Esperado e;
  if (resto.substr(0, 3) == "\xEF\xBB\xBF") resto.remove_prefix(3);
  std::size_t numero = 0;
  while (!resto.empty()) {
    std::size_t largo = 0;
    const std::string_view linea = PartirLinea(resto, largo);
    ++numero;
    const bool larga = largo > largoMaximo;
    if (!larga && linea.find_first_not_of(" \t") == std::string_view::npos) continue;
    if (const auto general = larga ? std::nullopt : LeerLineaRegistro(" " + std::string(linea))) {
      e.registros.push_back(*general);
    } else if (e.ilegibles++ == 0) {
      e.primera = numero;
    }
  }
  return e;
}

inline bool MismosRegistros(const std::vector<RegistroSesion>& a, const std::vector<RegistroSesion>& b);

inline std::string Comparar(const LecturaRegistros& lectura, const Esperado& esperado, const std::string& como) {
  if (lectura.lineasIlegibles != esperado.ilegibles || lectura.primeraIlegible != esperado.primera) {
    return como + ": cuenta las líneas ilegibles distinto que la lectura línea por línea";
  }
  if (!MismosRegistros(lectura.registros, esperado.registros))
    return como + ": los registros no son los de la lectura línea por línea";
  return {};
}

inline std::string ComprobarRegistros(std::string_view bytes) {
  // El atajo para la forma exacta del escritor debe coincidir con el camino general; un blanco al
  // principio obliga al camino general.
  for (std::string_view resto = bytes; !resto.empty();) {
    std::size_t largo = 0;
    const std::string_view linea = PartirLinea(resto, largo);
    const auto directa = LeerLineaRegistro(linea);
    const auto general = LeerLineaRegistro(" " + std::string(linea));
    if (directa.has_value() != general.has_value() || (directa && !MismosRegistros({*directa}, {*general}))) {
      return "la lectura rápida y la general de una línea no coinciden en: " + std::string(linea);
    }
  }

  const LecturaRegistros lectura = LeerTextoRegistros(bytes);
  if ((lectura.lineasIlegibles == 0) != (lectura.primeraIlegible == 0))
    return "la cuenta de ilegibles no concuerda con la primera";

  // El lector de texto toma las líneas del escritor sin buscar antes su final: debe leer exactamente
  // lo que se lee partiendo el texto en líneas y leyendo cada una por el camino general.
  const Esperado esperado = LineaPorLinea(bytes, kLargoMaximoDeLinea);
  if (auto error = Comparar(lectura, esperado, "lector de texto"); !error.empty()) return error;

  DiscoEnMemoria disco;
  for (const RegistroSesion& r : lectura.registros) {
    if (AgregarRegistro(disco, "activity.log", r)) return "falló agregar en memoria";
  }
  const std::string& escrito = disco.archivos["activity.log"];
  if (escrito.find_first_of("eE") != std::string::npos) return "se escribió un exponente";
  const LecturaRegistros releida = LeerTextoRegistros(escrito);
  if (releida.lineasIlegibles != 0) return "un registro escrito no se vuelve a leer";
  if (releida.registros.size() != lectura.registros.size()) return "cambió la cantidad de registros";
  for (std::size_t i = 0; i < releida.registros.size(); ++i) {
    if (!MismosRegistros({lectura.registros[i]}, {releida.registros[i]})) {
      return "el registro " + std::to_string(i) + " cambió en la ida y vuelta";
    }
  }
  return {};
}

// Del disco los bytes llegan por partes: donde sea que se corten (dentro de una línea, entre CR y LF,
// dentro de la marca UTF-8) se lee lo mismo que del texto entero; y con un largo máximo corto, las
// líneas que lo pasan (también las que el lector guardaba entre dos partes) cuentan como ilegibles.
// Los dos primeros bytes eligen el largo máximo y el tamaño de las partes.
inline std::string ComprobarRegistrosPorPartes(std::string_view bytes) {
  const auto byte = [bytes](std::size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
  const Esperado esperado = LineaPorLinea(bytes, kLargoMaximoDeLinea);
  DiscoEnMemoria disco;
  disco.archivos["activity.log"] = std::string(bytes);
  for (const std::size_t parte : {std::size_t{1}, std::size_t{2} + byte(0) % 61}) {
    disco.parte = parte;
    if (auto error = Comparar(LeerRegistros(disco, "activity.log"), esperado, "lector por partes"); !error.empty())
      return error + " (partes de " + std::to_string(parte) + ")";
  }
  const std::size_t corto = 1 + byte(0) % 97;
  const std::size_t parte = 1 + byte(1) % 13;
  LectorRegistros lector(corto);
  for (std::size_t i = 0; i < bytes.size(); i += parte) lector.Recibir(bytes.substr(i, parte));
  if (auto error = Comparar(lector.Terminar(), LineaPorLinea(bytes, corto), "lector con líneas cortas"); !error.empty())
    return error + " (a lo sumo " + std::to_string(corto) + ", partes de " + std::to_string(parte) + ")";
  return {};
}

inline bool MismosRegistros(const std::vector<RegistroSesion>& a, const std::vector<RegistroSesion>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].Comienzo != b[i].Comienzo || a[i].Fin != b[i].Fin || !MismoFloat(a[i].Minutos, b[i].Minutos) ||
        !MismoFloat(a[i].Gasto, b[i].Gasto))
      return false;
  }
  return true;
}

// horario.cfg y limite.cfg: los errores van en orden y dentro del texto; un archivo con errores no
// vale nada; uno sin errores da lo mismo guardado como lo guarda el cuadro (CR LF), y sus franjas
// son días y minutos posibles.
inline std::string ComprobarOpcionales(std::string_view bytes) {
  const std::size_t lineas = PartirLineas(bytes).size();
  const LecturaHorario horario = LeerTextoHorario(bytes);
  std::size_t anterior = 0;
  for (const ErrorDeLinea& error : horario.errores) {
    if (error.linea <= anterior || error.linea > lineas)
      return "horario: error en la línea " + std::to_string(error.linea);
    if (error.texto.empty()) return "horario: un error sin texto";
    anterior = error.linea;
  }
  if (!horario.errores.empty() && !horario.horario.Vacio()) return "horario: con errores quedaron franjas";
  for (const FranjaBaja& franja : horario.horario.franjas) {
    if (franja.dias == 0 || franja.dias > 0x7F || franja.desde < 0 || franja.desde > 1440 || franja.hasta < 0 ||
        franja.hasta > 1440 || franja.desde == franja.hasta) {
      return "horario: una franja imposible";
    }
  }
  if (horario.errores.empty()) {
    const LecturaHorario guardado = LeerTextoHorario(ConFinesCrLf(bytes));
    if (!guardado.errores.empty() || guardado.horario.franjas != horario.horario.franjas ||
        guardado.horario.feriados != horario.horario.feriados) {
      return "horario: cambió al guardarlo con CR LF";
    }
  }
  // Un momento cualquiera: la consulta no falla con ningún horario.
  static_cast<void>(EsHoraBaja(horario.horario, CrearFechaHora(2026, 12, 27, 23, 59, 59)));

  const LecturaLimite limite = LeerTextoLimite(bytes);
  if (!limite.errores.empty() && limite.limite.Activo()) return "límite: con errores quedó un límite";
  if (limite.limite.centavos < 0) return "límite: negativo";
  if (limite.errores.empty() && !(LeerTextoLimite(ConFinesCrLf(bytes)).limite == limite.limite)) {
    return "límite: cambió al guardarlo con CR LF";
  }
  return {};
}

}  // namespace propiedades
