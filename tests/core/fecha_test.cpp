// SPDX-License-Identifier: GPL-3.0-or-later
// Las fechas de activity.log y los días de calendario entre dos fechas.
#include "fecha.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace {

// Pins how a FechaHora is written to and read from the hash-delimited text, and how calendar days
// between two of them are counted. Fixed examples come first; later tests sweep two-digit times,
// one-byte substitutions in a valid text, and dates in years 0 to 9999. LeerFechaArchivo signals
// rejection with an empty optional, so an expected value and a refusal are checked on the same
// result. The tests share no state and need no order.
TEST(FormatoFecha, FormaDelArchivoYMedianoche) {
  EXPECT_EQ(TextoFechaArchivo(CrearFechaHora(2026, 12, 22, 17, 17, 25)), "#2026-12-22 17:17:25#");
  EXPECT_EQ(TextoFechaArchivo(CrearFechaHora(2026, 1, 2, 0, 0, 1)), "#2026-01-02 00:00:01#");
  EXPECT_EQ(TextoFechaArchivo(CrearFechaHora(2026, 1, 2)), "#2026-01-02#");
  EXPECT_EQ(LeerFechaArchivo("#2026-01-02#"), CrearFechaHora(2026, 1, 2));
  // An explicit midnight is accepted although the writer leaves it out, so two texts can stand for
  // one value.
  EXPECT_EQ(LeerFechaArchivo("#2026-01-02 00:00:00#"), CrearFechaHora(2026, 1, 2));
  EXPECT_EQ(LeerFechaArchivo("#2024-02-29 23:59:59#"), CrearFechaHora(2024, 2, 29, 23, 59, 59));
  for (const char* mala :
       {"2026-01-02", "#2026-1-02#", "#2025-02-29#", "#2026-13-01#", "#2026-04-31#", "#2026-01-02 24:00:00#",
        "#2026-01-02 10:60:00#", "#2026-01-02 10:00#", "#2026-01-02T10:00:00#", "#20a6-01-02#"}) {
    EXPECT_FALSE(LeerFechaArchivo(mala).has_value()) << mala;
  }
}

TEST(FormatoFecha, DiasCalendarioCuentaMedianoches) {
  const FechaHora d = CrearFechaHora(2026, 3, 1, 0, 0, 5);
  // Only 65 seconds apart, yet the answer is 1 because one midnight lies between them.
  EXPECT_EQ(DiasCalendario(CrearFechaHora(2026, 2, 28, 23, 59), d), 1);
  EXPECT_EQ(DiasCalendario(CrearFechaHora(2026, 3, 1, 23, 50), d), 0);
  EXPECT_EQ(DiasCalendario(CrearFechaHora(2026, 3, 2, 0, 0), d), -1);
  EXPECT_EQ(DiasCalendario(CrearFechaHora(2025, 3, 1), d), 365);
}

// La hora del día se lee de a ocho caracteres; igual hay que revisar cada uno.
TEST(FormatoFecha, CadaHoraSeLeeYCadaLetraFueraDeLugarSeRechaza) {
  const FechaHora dia = CrearFechaHora(2026, 1, 2);
  for (int h = 0; h < 100; ++h) {
    for (int m = 0; m < 100; ++m) {
      for (int s = 0; s < 100; ++s) {
        char texto[] = "#2026-01-02 hh:mm:ss#";
        std::snprintf(texto + 12, 9, "%02d:%02d:%02d", h, m, s);
        // snprintf ends its eight characters with a null at index 20, right over the closing hash,
        // so the hash is put back.
        texto[20] = '#';
        const auto leida = LeerFechaArchivo(texto);
        if (h < 24 && m < 60 && s < 60) {
          ASSERT_EQ(leida, dia + std::chrono::hours{h} + std::chrono::minutes{m} + std::chrono::seconds{s}) << texto;
        } else {
          ASSERT_FALSE(leida.has_value()) << texto;
        }
      }
    }
  }
  const std::string valida = "#2026-01-02 12:34:56#";
  for (std::size_t i = 0; i < valida.size(); ++i) {
    for (int c = 0; c < 256; ++c) {
      std::string texto = valida;
      texto[i] = static_cast<char>(c);
      if (texto == valida) continue;
      const auto leida = LeerFechaArchivo(texto);
      // Otra cifra en el lugar de una cifra todavía puede ser una fecha; nada más lo es.
      const bool cifraPorCifra = std::isdigit(static_cast<unsigned char>(valida[i])) && std::isdigit(c);
      if (!cifraPorCifra) {
        ASSERT_FALSE(leida.has_value()) << i << ": " << c;
      } else if (leida) {
        // One changed digit cannot turn 12:34:56 into midnight, so the writer keeps the time and
        // must return the same text.
        ASSERT_EQ(TextoFechaArchivo(*leida), texto) << i << ": " << c;
      }
    }
  }
}

// Los días se cuentan con aritmética sin signo, por velocidad; deben coincidir con el calendario en
// cada año.
TEST(FormatoFecha, LosDiasCoincidenConElCalendarioEnTodosLosAnios) {
  using namespace std::chrono;
  for (int anio = 0; anio <= 9999; ++anio) {
    // Months 0 and 13, like days 0 and 32 below, sit just outside the calendar and must be
    // refused.
    for (unsigned mes = 0; mes <= 13; ++mes) {
      for (unsigned dia : {0u, 1u, 28u, 29u, 30u, 31u, 32u}) {
        char texto[32];
        std::snprintf(texto, sizeof texto, "#%04d-%02u-%02u#", anio, mes, dia);
        // year_month_day stores impossible dates without complaint; ok() then tells which ones
        // exist, leap years included.
        const year_month_day fecha{year{anio}, month{mes}, std::chrono::day{dia}};
        const auto leida = LeerFechaArchivo(texto);
        if (fecha.ok()) {
          ASSERT_EQ(leida, FechaHora{local_days{fecha}.time_since_epoch()}) << texto;
        } else {
          ASSERT_FALSE(leida.has_value()) << texto;
        }
      }
    }
  }
}

}  // namespace
