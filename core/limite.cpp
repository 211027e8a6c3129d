// SPDX-License-Identifier: GPL-3.0-or-later
#include "limite.h"

#include <limits>

#include "grafico.h"
#include "numero.h"
#include "puertos.h"
#include "texto_archivo.h"

// Turns a one-line text, amount and action, into a monthly spending limit in whole cents, then
// measures spending against it and words the messages. Parsing collects errors with their line
// numbers and yields either a complete limit or none. The month's total comes from the chart's own
// sums, so both agree. Threshold and messages are computed from the values passed in, with no
// state kept between calls.
const char* const kEjemploLimite =
    "# Límite de gasto del mes: el importe con punto decimal, una\n"
    "# coma y qué hacer al llegar, avisar o cortar la conexión.\n"
    "# Quite el # para usarlo:\n"
    "# 20.00,avisar\n";

namespace {

std::string Citado(std::string_view texto) { return "\"" + std::string(texto) + "\""; }

// Lowers ASCII letters only, without consulting the locale, so "Cortar" and "CORTAR" both match
// "cortar"; other bytes pass unchanged.
std::string Minusculas(std::string_view texto) {
  std::string salida(texto);
  for (char& c : salida) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return salida;
}

std::string Importe(const Regional& regional, std::int64_t centavos) { return "$ " + regional.TextoCentavos(centavos); }

}  // namespace

LecturaLimite LeerTextoLimite(std::string_view texto) {
  SaltarMarcaUtf8(texto);
  LecturaLimite lectura;
  std::size_t numero = 0;
  bool visto = false;
  // Captures the counter by reference, so each error carries the line being read at that moment.
  auto error = [&lectura, &numero](std::string motivo) { lectura.errores.push_back({numero, std::move(motivo)}); };
  for (const std::string_view linea : PartirLineas(texto)) {
    // Counted before blank lines and comments are skipped, so numbers start at 1 and match the
    // text as written.
    ++numero;
    if (LineaSinDatos(linea)) continue;
    const std::string_view datos = Recortar(linea);
    if (visto) {
      error("sobra " + Citado(datos) + ": el límite va en una sola línea");
      continue;
    }
    // Set before validation: after a malformed first entry, a second one is still reported as
    // surplus.
    visto = true;
    // La última coma: quien escribió «20,00,cortar» oye que el importe lleva punto decimal.
    const std::size_t coma = datos.rfind(',');
    if (coma == std::string_view::npos) {
      error(Citado(datos) + " no dice qué hacer al llegar: se escribe IMPORTE,ACCION, como 20.00,avisar");
      continue;
    }
    const std::string_view importe = Recortar(datos.substr(0, coma));
    const std::string accion = Minusculas(Recortar(datos.substr(coma + 1)));
    const auto valor = LeerDecimalArchivo(importe);
    const auto centavos = valor ? CentavosMostrados(*valor) : std::nullopt;
    // This test comes first because the next branch dereferences the value. "20,00,cortar" splits
    // into "20,00" and "cortar", and the comma left in the amount rejects it.
    if (!valor || importe.find(',') != std::string_view::npos) {
      error(Citado(importe) + " no es un importe: se escribe con punto decimal, como 20.00");
    } else if (*valor < 0) {
      error(Citado(importe) + " no es un importe: no puede ser negativo");
    } else if (!centavos) {
      error(Citado(importe) + " es un importe demasiado grande");
    } else if (accion != "avisar" && accion != "cortar") {
      error(Citado(Recortar(datos.substr(coma + 1))) + " no es una acción: se escribe avisar o cortar");
    } else {
      // An amount that rounds to 0 cents is accepted without error, but Activo() is then false, so
      // it means no limit.
      lectura.limite = {*centavos, accion == "cortar" ? AccionLimite::Cortar : AccionLimite::Avisar};
    }
  }
  // A valid first line followed by a surplus one also ends here with no limit.
  if (!lectura.errores.empty()) lectura.limite = {};
  return lectura;
}

std::vector<ErrorDeLinea> RevisarLimite(std::string_view texto) { return LeerTextoLimite(texto).errores; }

UmbralLimite UmbralAlcanzado(const LimiteGasto& limite, std::int64_t gastadoCentavos) {
  if (!limite.Activo()) return UmbralLimite::Ninguno;
  // Tested before the 80 % mark, which a full limit also satisfies. With 2000 cents, 1600 gives
  // Ochenta and 2000 gives Lleno.
  if (gastadoCentavos >= limite.centavos) return UmbralLimite::Lleno;
  // El 80 % en enteros, sin desbordar: gastado × 5 ≥ límite × 4 es gastado ≥ límite − ⌊límite / 5⌋.
  if (gastadoCentavos >= limite.centavos - limite.centavos / 5) return UmbralLimite::Ochenta;
  return UmbralLimite::Ninguno;
}

std::int64_t CentavosDelMes(std::span<const RegistroSesion> filas, FechaHora momento) {
  const GraficoGastos grafico = GraficarGastos(filas, momento);
  const CifraGasto& mes = grafico.meses.back().cifra;
  // Una suma que no cabe en 64 bits ya pasó cualquier límite que se pueda escribir (o, negativa, quedó
  // lejos de todos).
  if (mes.cabeEn64) return mes.centavos;
  // Saturates by sign, so comparisons with a limit still come out right.
  return mes.ancha.Negativa() ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

std::string TextoAvisoLimite(const Regional& regional, const LimiteGasto& limite, std::int64_t gastadoCentavos,
                             UmbralLimite umbral) {
  if (umbral == UmbralLimite::Lleno) {
    return "Este mes llegó a su límite de gasto de " + Importe(regional, limite.centavos) + ": lleva gastados " +
           Importe(regional, gastadoCentavos) + ".";
  }
  return "Este mes lleva gastados " + Importe(regional, gastadoCentavos) + " de su límite de " +
         Importe(regional, limite.centavos) + ".";
}

std::string TextoCorteLimite(const Regional& regional, const LimiteGasto& limite) {
  return "Se cortó la conexión: llegó al límite de gasto del mes (" + Importe(regional, limite.centavos) + ").";
}

std::string TextoLimiteAlcanzado(const Regional& regional, const LimiteGasto& limite, std::int64_t gastadoCentavos) {
  const std::string situacion = "Este mes ya llegó al límite de gasto (" + Importe(regional, limite.centavos) +
                                "): lleva gastados " + Importe(regional, gastadoCentavos) + ".";
  // Cortar returns a plain refusal; Avisar falls through to the question.
  if (limite.accion == AccionLimite::Cortar) return "No se conecta. " + situacion;
  return situacion + "\n\n¿Conectar igual?";
}
