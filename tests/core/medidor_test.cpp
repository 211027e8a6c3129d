// SPDX-License-Identifier: GPL-3.0-or-later
#include "medidor.h"

#include <gtest/gtest.h>

#include "estado.h"
#include "fakes.h"

namespace {

// Drives the connection meter one pulse at a time, or several seconds at once, and checks what it
// leaves behind. AvanzarMedidor changes the EstadoSesion it is given (clock, charged minutes,
// cost, tooltip turn) and returns the texts for that moment, so the tests read both the state and
// the texts. The price has to be in the state before the first pulse. ReiniciarMedidor separates
// one connection from the next: clock and cost go back to zero while the tooltip turn carries on.
struct CasoMedidor {
  int pulsos;
  const char* tiempo;
  int32_t minutos;
  float gasto;
  const char* textoGasto;
};

class MedidorTest : public ::testing::TestWithParam<CasoMedidor> {};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CasoMedidor; without it a failure would print the raw bytes of the struct.
void PrintTo(const CasoMedidor& c, std::ostream* os) { *os << c.pulsos << " pulsos"; }

// The suffix must be unique within the suite and hold just letters, digits and underscores. It
// comes from the pulse count alone, so two cases with the same count would clash; the last case
// gives pulso_442861.
std::string NombreCaso(const ::testing::TestParamInfo<CasoMedidor>& info) {
  return "pulso_" + std::to_string(info.param.pulsos);
}

TEST_P(MedidorTest, TextosYCobroTrasNPulsos) {
  const CasoMedidor& caso = GetParam();
  RegionalArgentina regional;
  EstadoSesion estado;
  estado.tarifa = {0.0125f, 0.0118f};
  TextosMedidor textos;
  // Each pulse overwrites the texts, so what is checked is the last one. A case needs at least one
  // pulse, or the texts would stay as constructed.
  for (int i = 0; i < caso.pulsos; ++i) textos = AvanzarMedidor(estado, regional);

  EXPECT_EQ(textos.tiempo, caso.tiempo);
  EXPECT_EQ(estado.lngMinutosCobrados, caso.minutos);
  // The charged minutes and the clock must tell the same story: after 3600 pulses, 1 * 60 + 0 =
  // 60.
  EXPECT_EQ(estado.lngMinutosCobrados, estado.intHoras * 60 + estado.intMinutos);
  EXPECT_FLOAT_EQ(estado.sngGasto, caso.gasto);
  EXPECT_EQ(textos.gasto, std::string("Gastado hasta el momento:$") + caso.textoGasto);
  EXPECT_GE(estado.intSegundos, 0);
  EXPECT_LE(estado.intSegundos, 59);
  EXPECT_LE(estado.intMinutos, 59);
}

// The cases sit on the edges of a minute and an hour. A minute is charged once complete: 59 pulses
// cost nothing, 60 cost 0.0125, shown as 0,01. Ten minutes cost 0.125, an exact tie shown as 0,13.
// The last case is 7381 minutes, 92.2625, shown as 92,26.
INSTANTIATE_TEST_SUITE_P(Pulsos, MedidorTest,
                         ::testing::Values(CasoMedidor{1, "Conectado durante:00:00:01", 0, 0.0f, "0,00"},
                                           CasoMedidor{2, "Conectado durante:00:00:02", 0, 0.0f, "0,00"},
                                           CasoMedidor{59, "Conectado durante:00:00:59", 0, 0.0f, "0,00"},
                                           CasoMedidor{60, "Conectado durante:00:01:00", 1, 0.0125f, "0,01"},
                                           CasoMedidor{600, "Conectado durante:00:10:00", 10, 0.125f, "0,13"},
                                           CasoMedidor{720, "Conectado durante:00:12:00", 12, 0.15f, "0,15"},
                                           CasoMedidor{3599, "Conectado durante:00:59:59", 59, 0.7375f, "0,74"},
                                           CasoMedidor{3600, "Conectado durante:1:00:00", 60, 0.75f, "0,75"},
                                           CasoMedidor{36000, "Conectado durante:10:00:00", 600, 7.5f, "7,50"},
                                           CasoMedidor{3600 * 123 + 61, "Conectado durante:123:01:01", 123 * 60 + 1,
                                                       0.0125f * (123 * 60 + 1), "92,26"}),
                         NombreCaso);

TEST(Medidor, ElTooltipAlternaEmpezandoPorElGasto) {
  RegionalArgentina regional;
  EstadoSesion estado;
  estado.tarifa = {0.0125f, 0.0118f};
  EXPECT_EQ(AvanzarMedidor(estado, regional).tooltip, "Cronotasa - Gastado hasta el momento:$0,00");
  EXPECT_EQ(AvanzarMedidor(estado, regional).tooltip, "Cronotasa - 00:00:02");
  EXPECT_EQ(AvanzarMedidor(estado, regional).tooltip, "Cronotasa - Gastado hasta el momento:$0,00");
  // Turn 1 means the cost was the last form shown, so the next tooltip is the clock.
  EXPECT_EQ(estado.intTurno, 1);
  // El turno no vuelve a empezar con la conexión siguiente.
  ReiniciarMedidor(estado);
  // These 726 pulses are an even number and leave the turn at 1 again. Pulse 727 then shows the
  // clock, 12 * 60 + 7 seconds; had the reset restarted the turn, it would show the cost.
  for (int i = 1; i < 727; ++i) AvanzarMedidor(estado, regional);
  EXPECT_EQ(AvanzarMedidor(estado, regional).tooltip, "Cronotasa - 00:12:07");
}

// El reloj se escribe en un búfer propio: las horas de una cifra sin cero delante, las de muchas
// cifras enteras (hasta el máximo de su campo), y el mismo reloj en el tooltip que en la ventana.
TEST(Medidor, ElRelojDeLaVentanaYDelTooltipEnTodoElRangoDeLasHoras) {
  struct Caso {
    int32_t horas, minutos, segundos;
    const char* reloj;
  };
  const Caso casos[] = {{0, 0, 0, "00:00:00"},
                        {0, 9, 10, "00:09:10"},
                        {1, 2, 3, "1:02:03"},
                        {9, 59, 59, "9:59:59"},
                        {10, 0, 0, "10:00:00"},
                        {100, 10, 5, "100:10:05"},
                        {35'000'000, 1, 9, "35000000:01:09"},
                        {2'147'483'647, 59, 59, "2147483647:59:59"}};
  RegionalArgentina regional;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.reloj);
    EstadoSesion estado;
    estado.intHoras = caso.horas;
    estado.intMinutos = caso.minutos;
    estado.intSegundos = caso.segundos;
    EXPECT_EQ(TextoTiempo(estado), std::string("Conectado durante:") + caso.reloj);
    // 35,000,000 hours are 2,100,000,000 minutes, still within int32_t; the largest hour value
    // times 60 is not.
    if (caso.horas > 35'000'000) continue;  // los minutos cobrados ya no caben en su campo
    estado.intTurno = 1;                    // el próximo tooltip es el del reloj
    // Advancing by zero seconds rebuilds the texts without moving the clock, which lets the
    // hand-set time be compared as it is.
    const TextosMedidor textos = AvanzarMedidor(estado, regional, 0);
    EXPECT_EQ(textos.tiempo, std::string("Conectado durante:") + caso.reloj);
    EXPECT_EQ(textos.tooltip, std::string("Cronotasa - ") + caso.reloj);
  }
}

TEST(Medidor, VariosSegundosDeUnaVezCuentanComoDeAUnoYElTooltipCambiaUnaSolaVez) {
  RegionalArgentina regional;
  // Desde varios puntos de partida, con acarreo de minutos y de horas.
  for (const int previos : {0, 58, 3598, 7199}) {
    // Together with the starting points, these cross the carries: 58 + 2 completes a minute, 3598
    // + 2 an hour, and 7199 + 3601 lands on 3:00:00.
    for (const int64_t saltan : {2, 3, 61, 3601}) {
      EstadoSesion deAUno, deUnaVez;
      deAUno.tarifa = deUnaVez.tarifa = {0.0125f, 0.0118f};
      // Both states take the same single pulses first, so they start level, tooltip turn included.
      for (int i = 0; i < previos; ++i) {
        AvanzarMedidor(deAUno, regional);
        AvanzarMedidor(deUnaVez, regional);
      }
      TextosMedidor esperado;
      // This state changes its turn once per pulse, so its tooltip is not comparable with that of
      // the single jump.
      for (int64_t i = 0; i < saltan; ++i) esperado = AvanzarMedidor(deAUno, regional);
      const int16_t turnoAntes = deUnaVez.intTurno;
      const TextosMedidor textos = AvanzarMedidor(deUnaVez, regional, saltan);
      const std::string caso = std::to_string(previos) + " + " + std::to_string(saltan);
      EXPECT_EQ(textos.tiempo, esperado.tiempo) << caso;
      EXPECT_EQ(textos.gasto, esperado.gasto) << caso;
      EXPECT_EQ(deUnaVez.intHoras, deAUno.intHoras) << caso;
      EXPECT_EQ(deUnaVez.intMinutos, deAUno.intMinutos) << caso;
      EXPECT_EQ(deUnaVez.intSegundos, deAUno.intSegundos) << caso;
      EXPECT_EQ(deUnaVez.lngMinutosCobrados, deAUno.lngMinutosCobrados) << caso;
      // Exact equality is intended: the cost must not depend on how many calls it took to reach
      // the minute.
      EXPECT_EQ(deUnaVez.sngGasto, deAUno.sngGasto) << caso;
      // Una actualización, un cambio de forma: de gasto a tiempo o al revés.
      EXPECT_EQ(deUnaVez.intTurno, turnoAntes == 1 ? 2 : 1) << caso;
    }
  }
}

TEST(Medidor, ReiniciarVuelveACeroPeroConservaElTurno) {
  RegionalArgentina regional;
  EstadoSesion estado;
  estado.tarifa = {0.0125f, 0.0118f};
  // 130 pulses leave 2 minutes charged and 10 seconds on the clock, so every part has something to
  // clear.
  for (int i = 0; i < 130; ++i) AvanzarMedidor(estado, regional);
  const int16_t turno = estado.intTurno;
  ReiniciarMedidor(estado);
  EXPECT_EQ(estado.intTurno, turno);
  EXPECT_EQ(estado.sngGasto, 0.0f);
  // Leftover seconds would show here as 00:00:11.
  const TextosMedidor textos = AvanzarMedidor(estado, regional);
  EXPECT_EQ(textos.tiempo, "Conectado durante:00:00:01");
  EXPECT_EQ(estado.lngMinutosCobrados, 0);
  EXPECT_EQ(textos.gasto, "Gastado hasta el momento:$0,00");
}

TEST(Medidor, ElCostoSeRecalculaEnDoblePrecisionSinAcumular) {
  RegionalArgentina regional;
  EstadoSesion estado;
  estado.tarifa = {0.0125f, 0};
  for (int i = 0; i < 60 * 1000; ++i) AvanzarMedidor(estado, regional);
  // 60,000 pulses are 1000 minutes. The expected cost is one product in double, narrowed once;
  // adding 0.0125f a thousand times in float would gather rounding error, which an exact
  // comparison can expose.
  EXPECT_EQ(estado.sngGasto, static_cast<float>(double{0.0125f} * 1000));
}

}  // namespace
