// SPDX-License-Identifier: GPL-3.0-or-later
#include "horario.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "texto_archivo.h"

// Reads the text that says when the low rate applies and answers whether a given moment falls
// within it. LeerTextoHorario passes each line with data to LeerLinea, which adds a holiday or a
// time band, or returns an error that is kept with its line number. Bands hold their days as bits,
// Monday being bit 0, and their hours as minutes of the day. EsHoraBaja looks at the holidays
// first and then at the bands; it needs the holidays sorted, as LeerTextoHorario leaves them.
const char* const kEjemploHorario =
    "# Hora baja: una franja por línea; el resto es hora alta.\n"
    "# Días: lun mar mié jue vie sáb dom, lun-vie o lun,mié,vie.\n"
    "# Si termina antes de empezar, sigue hasta el día siguiente.\n"
    "# Quite el # de las líneas que quiera usar:\n"
    "# lun-vie 22:00-08:00\n"
    "# sáb 13:00-24:00\n"
    "# dom 00:00-24:00\n"
    "# feriado 2026-12-25\n";

namespace {

using std::chrono::days;
using std::chrono::local_days;

std::string Citado(std::string_view texto) { return "\"" + std::string(texto) + "\""; }

// En minúsculas y sin los acentos de mié y sáb, para comparar con los nombres de los días.
std::string Normalizado(std::string_view texto) {
  std::string salida;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(texto[i]);
    // In UTF-8 these letters take two bytes, the first being C3. The length test covers a text
    // that ends in that byte, and other letters pass through unchanged.
    if (c == 0xC3 && i + 1 < texto.size()) {
      const unsigned char siguiente = static_cast<unsigned char>(texto[i + 1]);
      if (siguiente == 0xA1 || siguiente == 0x81) {  // á Á
        salida.push_back('a');
        ++i;
        continue;
      }
      if (siguiente == 0xA9 || siguiente == 0x89) {  // é É
        salida.push_back('e');
        ++i;
        continue;
      }
    }
    salida.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
  }
  return salida;
}

// The position is the bit number in the day mask and must agree with the weekday computed in
// EsHoraBaja, so the order can't change.
constexpr std::array<std::string_view, 7> kDias = {"lun", "mar", "mie", "jue", "vie", "sab", "dom"};

std::optional<int> Dia(std::string_view nombre) {
  const std::string normal = Normalizado(nombre);
  for (std::size_t i = 0; i < kDias.size(); ++i) {
    if (normal == kDias[i]) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::string SinBlancos(std::string_view texto) {
  std::string salida;
  for (const char c : texto) {
    if (!EsBlanco(c)) salida.push_back(c);
  }
  return salida;
}

// "lun-vie,sáb": los días de una lista de días y de rangos que siguen el orden de la semana.
std::optional<std::uint8_t> LeerDias(std::string_view texto, std::string& error) {
  std::uint8_t dias = 0;
  for (;;) {
    const std::size_t coma = texto.find(',');
    const std::string_view pieza = texto.substr(0, coma);
    const std::size_t guion = pieza.find('-');
    const auto primero = Dia(pieza.substr(0, guion));
    const auto ultimo = guion == std::string_view::npos ? primero : Dia(pieza.substr(guion + 1));
    if (!primero || !ultimo) {
      // Without a hyphen ultimo equals primero, so the second branch is reached only when there is
      // a hyphen to cut at.
      const std::string_view malo = !primero ? pieza.substr(0, guion) : pieza.substr(guion + 1);
      error = malo.empty() ? "falta un día de la semana en " + Citado(pieza)
                           : Citado(malo) + " no es un día de la semana (lun, mar, mié, jue, vie, sáb, dom)";
      return std::nullopt;
    }
    // Un rango da la vuelta a la semana: vie-lun es vie, sáb, dom y lun.
    for (int d = *primero;; d = (d + 1) % 7) {
      // The bit is set before the end is tested, so a single day works as a range of one. For
      // vie-lun, d goes through 4, 5, 6 and 0, and the mask is 113.
      dias = static_cast<std::uint8_t>(dias | (1u << d));
      if (d == *ultimo) break;
    }
    if (coma == std::string_view::npos) return dias;
    // After a trailing comma the text is left empty, and the next turn reports the missing day.
    texto.remove_prefix(coma + 1);
  }
}

// "HH:MM" de 00:00 a 24:00 en minutos del día; también "H:MM".
std::optional<int> LeerHora(std::string_view texto) {
  const std::size_t dosPuntos = texto.find(':');
  if (dosPuntos == std::string_view::npos || dosPuntos < 1 || dosPuntos > 2 || texto.size() != dosPuntos + 3) {
    return std::nullopt;
  }
  int horas = 0;
  int minutos = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (i == dosPuntos) continue;
    if (texto[i] < '0' || texto[i] > '9') return std::nullopt;
    int& destino = i < dosPuntos ? horas : minutos;
    destino = destino * 10 + (texto[i] - '0');
  }
  // 24:00 gives 1440, one past the last minute of the day, so a band can reach midnight without
  // crossing it.
  if (minutos > 59 || horas > 24 || (horas == 24 && minutos != 0)) return std::nullopt;
  return horas * 60 + minutos;
}

// Una línea con datos: un feriado o una franja; el error, si no se entiende.
std::optional<std::string> LeerLinea(std::string_view linea, Horario& horario) {
  linea = Recortar(linea);
  const std::size_t blanco = linea.find_first_of(" \t");
  if (Normalizado(linea.substr(0, blanco)) == "feriado") {
    const std::string_view fecha =
        blanco == std::string_view::npos ? std::string_view() : Recortar(linea.substr(blanco));
    if (fecha.empty()) return std::string("falta la fecha del feriado (AAAA-MM-DD)");
    // The length is checked first because LeerDiaArchivo reads ten characters without knowing
    // where the text ends.
    const auto dia = fecha.size() == 10 ? LeerDiaArchivo(fecha.data()) : std::nullopt;
    if (!dia) return Citado(fecha) + " no es una fecha (AAAA-MM-DD)";
    horario.feriados.push_back(local_days{days{*dia}});
    return std::nullopt;
  }
  // Los días llegan hasta la primera cifra, la de la hora; los blancos de en medio no cuentan.
  const std::size_t cifra = linea.find_first_of("0123456789");
  // With no digit in the line, substr takes all of it as days and horas stays empty, which gives
  // the missing hours error below.
  const std::string diasTexto = SinBlancos(linea.substr(0, cifra));
  const std::string horas = cifra == std::string_view::npos ? std::string() : SinBlancos(linea.substr(cifra));
  if (diasTexto.empty()) return "faltan los días de la semana delante de " + Citado(horas);
  if (horas.empty()) return "faltan las horas (HH:MM-HH:MM) después de " + Citado(Recortar(linea));
  std::string error;
  const auto dias = LeerDias(diasTexto, error);
  if (!dias) return error;
  const std::size_t guion = horas.find('-');
  if (guion == std::string::npos) return Citado(horas) + " no es una franja: se escribe HH:MM-HH:MM";
  const std::string_view comienzo = std::string_view(horas).substr(0, guion);
  const std::string_view fin = std::string_view(horas).substr(guion + 1);
  const auto desde = LeerHora(comienzo);
  if (!desde) return Citado(comienzo) + " no es una hora";
  const auto hasta = LeerHora(fin);
  if (!hasta) return Citado(fin) + " no es una hora";
  // EsHoraBaja would take equal hours as a band that crosses midnight and lasts 24 hours. A whole
  // day is written 00:00-24:00.
  if (*desde == *hasta) return Citado(horas) + " empieza y termina a la misma hora";
  horario.franjas.push_back({*dias, *desde, *hasta});
  return std::nullopt;
}

}  // namespace

LecturaHorario LeerTextoHorario(std::string_view texto) {
  SaltarMarcaUtf8(texto);
  LecturaHorario lectura;
  std::size_t numero = 0;
  for (const std::string_view linea : PartirLineas(texto)) {
    // Lines without data count too, so the number of an error matches the line in the text.
    ++numero;
    if (LineaSinDatos(linea)) continue;
    if (auto error = LeerLinea(linea, lectura.horario)) lectura.errores.push_back({numero, std::move(*error)});
  }
  if (!lectura.errores.empty()) {
    // One bad line discards the whole schedule, so no half-understood one is applied; with it
    // empty, EsHoraBaja returns false for every moment.
    lectura.horario = {};
  } else {
    // EsHoraBaja finds holidays by binary search, which needs them in order; repeated dates do no
    // harm.
    std::sort(lectura.horario.feriados.begin(), lectura.horario.feriados.end());
  }
  return lectura;
}

std::vector<ErrorDeLinea> RevisarHorario(std::string_view texto) { return LeerTextoHorario(texto).errores; }

bool EsHoraBaja(const Horario& horario, FechaHora momento) {
  const local_days dia = floor<days>(momento);
  if (std::binary_search(horario.feriados.begin(), horario.feriados.end(), dia)) return true;
  // Las franjas empiezan y terminan en minutos enteros: basta el minuto del momento.
  const int minuto = static_cast<int>((momento - dia).count() / 60);
  const int hoy = static_cast<int>(std::chrono::weekday{dia}.iso_encoding()) - 1;
  const unsigned bitHoy = 1u << hoy;
  // Adding 6 instead of subtracting 1 avoids a negative number: for Monday, 0, it gives 6, Sunday.
  const unsigned bitAyer = 1u << ((hoy + 6) % 7);
  for (const FranjaBaja& franja : horario.franjas) {
    if (franja.desde < franja.hasta) {
      // The end is excluded: 13:00-14:00 includes 13:59 but not 14:00.
      if ((franja.dias & bitHoy) && franja.desde <= minuto && minuto < franja.hasta) return true;
    } else {
      // La que cruza la medianoche es del día en que empieza: su final cae al día siguiente.
      if ((franja.dias & bitHoy) && minuto >= franja.desde) return true;
      // With lun-vie 22:00-08:00, Saturday at 07:00 is low because of Friday's band, while Monday
      // at 07:00 isn't, as Sunday has none.
      if ((franja.dias & bitAyer) && minuto < franja.hasta) return true;
    }
  }
  return false;
}
