// SPDX-License-Identifier: GPL-3.0-or-later
#include "limite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"

namespace {

// Checks the monthly spending limit from its one-line text to the messages shown. The text becomes
// an amount in whole cents plus an action, or a list of errors and no active limit. That limit is
// then compared with the cents spent in the month, summed from the session rows, to find the
// threshold reached, and both amounts go into the texts. Working in integer cents is what lets the
// cases demand exact boundaries.
TEST(Limite, LasFormasQueSeLeen) {
  const struct {
    const char* texto;
    LimiteGasto limite;
  } casos[] = {
      {"20.00,cortar\r\n", {2000, AccionLimite::Cortar}},
      {"20,avisar", {2000, AccionLimite::Avisar}},
      {" 0.01 , CORTAR \n", {1, AccionLimite::Cortar}},
      {".5,avisar\r\n", {50, AccionLimite::Avisar}},
      {"\xEF\xBB\xBF# límite\r\n\r\n12.34,Avisar\r\n# fin\r\n", {1234, AccionLimite::Avisar}},
      {"0.00,cortar\r\n", {0, AccionLimite::Cortar}},  // cero: sin límite
      {"", {}},
      {"# 20.00,cortar\r\n", {}},
  };
  for (const auto& caso : casos) {
    const LecturaLimite lectura = LeerTextoLimite(caso.texto);
    EXPECT_TRUE(lectura.errores.empty()) << caso.texto;
    EXPECT_EQ(lectura.limite, caso.limite) << caso.texto;
  }
  // Zero is a valid amount, read without error, but it leaves the limit inactive even when an
  // action is given.
  EXPECT_FALSE(LeerTextoLimite("0.00,cortar").limite.Activo());
}

// "20,00,cortar" is reported as the bad amount "20,00", so the action is what follows the last
// comma. Splitting at the first one would blame "00,cortar" instead.
TEST(Limite, LosErroresDicenQueEstaMalYNoHayLimite) {
  const struct {
    const char* texto;
    ErrorDeLinea error;
  } casos[] = {
      {"20,00,cortar", {1, "\"20,00\" no es un importe: se escribe con punto decimal, como 20.00"}},
      {"veinte,cortar", {1, "\"veinte\" no es un importe: se escribe con punto decimal, como 20.00"}},
      {"# x\r\n-5,avisar", {2, "\"-5\" no es un importe: no puede ser negativo"}},
      {"1e30,avisar", {1, "\"1e30\" es un importe demasiado grande"}},
      {"20.00,parar", {1, "\"parar\" no es una acción: se escribe avisar o cortar"}},
      {"20.00,", {1, "\"\" no es una acción: se escribe avisar o cortar"}},
      {"20.00", {1, "\"20.00\" no dice qué hacer al llegar: se escribe IMPORTE,ACCION, como 20.00,avisar"}},
      {"20.00,cortar\r\n10.00,avisar\r\n", {2, "sobra \"10.00,avisar\": el límite va en una sola línea"}},
  };
  for (const auto& caso : casos) {
    const LecturaLimite lectura = LeerTextoLimite(caso.texto);
    EXPECT_EQ(lectura.errores, std::vector<ErrorDeLinea>{caso.error}) << caso.texto;
    // A surplus second line cancels the valid first one too: neither of the two limits is applied.
    EXPECT_FALSE(lectura.limite.Activo()) << caso.texto;
  }
}

// The 80 % mark is reached when spent × 5 ≥ limit × 4: 1600 × 5 = 8000 = 2000 × 4. With small
// limits there may be no whole cent between 80 % and 100 %, so 1 and 3 go straight from Ninguno to
// Lleno.
TEST(Limite, UmbralesEnCentavosExactos) {
  const struct {
    // Near INT64_MAX those products don't fit in 64 bits, yet the boundary must still be exact to
    // the cent: INT64_MAX - INT64_MAX / 5 is the smallest amount that reaches 80 %.
    std::int64_t limite, gastado;
    UmbralLimite umbral;
  } casos[] = {
      {2000, 0, UmbralLimite::Ninguno},
      {2000, 1599, UmbralLimite::Ninguno},
      {2000, 1600, UmbralLimite::Ochenta},  // exactamente el 80 %
      {2000, 1999, UmbralLimite::Ochenta},
      {2000, 2000, UmbralLimite::Lleno},  // exactamente el límite
      {2000, 5000, UmbralLimite::Lleno},
      {1, 0, UmbralLimite::Ninguno},
      {1, 1, UmbralLimite::Lleno},
      {3, 2, UmbralLimite::Ninguno},  // 2 × 5 = 10 < 12
      {3, 3, UmbralLimite::Lleno},
      {7, 6, UmbralLimite::Ochenta},  // 30 ≥ 28
      {7, 5, UmbralLimite::Ninguno},  // 25 < 28
      {INT64_MAX, INT64_MAX - INT64_MAX / 5, UmbralLimite::Ochenta},
      {INT64_MAX, INT64_MAX - INT64_MAX / 5 - 1, UmbralLimite::Ninguno},
      {0, 1'000'000, UmbralLimite::Ninguno},  // sin límite
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(UmbralAlcanzado({caso.limite, AccionLimite::Avisar}, caso.gastado), caso.umbral)
        << caso.gastado << " de " << caso.limite;
  }
}

TEST(Limite, ElMesSumaComoElGrafico) {
  const std::vector<RegistroSesion> filas = {
      {CrearFechaHora(2026, 11, 30, 23, 50), CrearFechaHora(2026, 12, 1, 0, 20), 30, 0.375f},  // noviembre
      {CrearFechaHora(2026, 12, 1, 0, 0), CrearFechaHora(2026, 12, 1, 0, 11), 11, 0.1575f},    // «0,16»
      {CrearFechaHora(2026, 12, 22, 9, 0), CrearFechaHora(2026, 12, 22, 9, 11), 11, 0.1575f},  // «0,16»
      {CrearFechaHora(2026, 12, 23, 9, 0), CrearFechaHora(2026, 12, 23, 9, 11), 11, 5.0f},     // mañana: no cuenta
  };
  // Each row is rounded to cents before adding, 15.75 to 16 twice. The first row ends in December
  // but counts in November, because the start decides the month.
  EXPECT_EQ(CentavosDelMes(filas, CrearFechaHora(2026, 12, 22, 17, 0)), 32);
  // 37.5 cents round away from zero to 38; the December rows lie after this moment and add
  // nothing.
  EXPECT_EQ(CentavosDelMes(filas, CrearFechaHora(2026, 11, 30, 23, 59)), 38);
  EXPECT_EQ(CentavosDelMes({}, CrearFechaHora(2026, 12, 22, 17, 0)), 0);
}

TEST(Limite, Textos) {
  const RegionalArgentina regional;
  const LimiteGasto cortar{2000, AccionLimite::Cortar};
  const LimiteGasto avisar{2000, AccionLimite::Avisar};
  EXPECT_EQ(TextoAvisoLimite(regional, avisar, 1600, UmbralLimite::Ochenta),
            "Este mes lleva gastados $ 16,00 de su límite de $ 20,00.");
  EXPECT_EQ(TextoAvisoLimite(regional, avisar, 2001, UmbralLimite::Lleno),
            "Este mes llegó a su límite de gasto de $ 20,00: lleva gastados $ 20,01.");
  EXPECT_EQ(TextoCorteLimite(regional, cortar), "Se cortó la conexión: llegó al límite de gasto del mes ($ 20,00).");
  // The action changes the text: with Cortar it is a refusal, while with Avisar the same facts end
  // in a question and the user decides.
  EXPECT_EQ(TextoLimiteAlcanzado(regional, cortar, 2015),
            "No se conecta. Este mes ya llegó al límite de gasto ($ 20,00): lleva gastados $ 20,15.");
  EXPECT_EQ(TextoLimiteAlcanzado(regional, avisar, 2015),
            "Este mes ya llegó al límite de gasto ($ 20,00): lleva gastados $ 20,15.\n\n¿Conectar igual?");
}

}  // namespace
