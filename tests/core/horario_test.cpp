// SPDX-License-Identifier: GPL-3.0-or-later
#include "horario.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// 2026-12-21 es lunes; el 25 (viernes) es el feriado de los casos.
FechaHora Dia(unsigned dia, int horas, int minutos, int segundos = 0) {
  // Year and month are fixed, so a case's day number settles its weekday: 22 is Tuesday, 24
  // Thursday, 26 Saturday and 27 Sunday.
  return CrearFechaHora(2026, 12, dia, horas, minutos, segundos);
}

// Only for texts that must parse: an error is reported with EXPECT, not ASSERT, because a function
// that returns a value can't use ASSERT, and the caller goes on with whatever schedule came back.
Horario Leido(const std::string& texto) {
  const LecturaHorario lectura = LeerTextoHorario(texto);
  // The streamed message is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(lectura.errores.empty()) << texto << ": " << lectura.errores.front().texto;
  return lectura.horario;
}

TEST(Horario, LasFormasDeLosDiasDanLosMismosDias) {
  // One bit per day, Monday in bit 0 and Sunday in bit 6, so Monday to Friday is the five low
  // bits.
  constexpr std::uint8_t kLunAVie = 0b0011111;
  const struct {
    const char* texto;
    std::uint8_t dias;
  } casos[] = {
      {"lun-vie 22:00-08:00", kLunAVie},
      {"LUN-VIE 22:00-08:00", kLunAVie},
      {"lun,mar,mié,jue,vie 22:00-08:00", kLunAVie},
      {"lun,mar,mie,jue,vie 22:00-08:00", kLunAVie},
      {"Lun - Mié , jue-vie\t22:00 - 08:00", kLunAVie},
      {"MIÉ 22:00-08:00", 0b0000100},
      {"sáb 22:00-08:00", 0b0100000},
      {"SAB 22:00-08:00", 0b0100000},
      {"Sáb 22:00-08:00", 0b0100000},
      {"dom 22:00-08:00", 0b1000000},
      // Un rango da la vuelta a la semana.
      {"vie-lun 22:00-08:00", 0b1110001},
      {"dom-dom 22:00-08:00", 0b1000000},
      {"mar-lun 22:00-08:00", 0b1111111},
  };
  for (const auto& caso : casos) {
    const Horario horario = Leido(caso.texto);
    // ASSERT stops the test here, since the next line indexes franjas[0].
    ASSERT_EQ(horario.franjas.size(), 1u) << caso.texto;
    // Hours are kept as minutes from midnight: 22:00 is 1320 and 08:00 is 480. An end below the
    // start is how a band that crosses midnight is stored.
    EXPECT_EQ(horario.franjas[0], (FranjaBaja{caso.dias, 22 * 60, 8 * 60})) << caso.texto;
  }
}

TEST(Horario, ComentariosLineasEnBlancoFinesYMarca) {
  // The last line has no line break and one comment ends in a bare LF; both must read like the CR
  // LF lines. 24:00 stays 1440 instead of wrapping to 0, which keeps 00:00-24:00 a full day and
  // not an empty band.
  const Horario horario =
      Leido("\xEF\xBB\xBF# Hora baja\r\n\r\n   \r\n  # otro\nlun 00:00-24:00\r\nferiado 2026-12-25");
  EXPECT_EQ(horario.franjas, (std::vector<FranjaBaja>{{0b1, 0, 1440}}));
  EXPECT_EQ(horario.feriados,
            (std::vector<std::chrono::local_days>{std::chrono::floor<std::chrono::days>(Dia(25, 0, 0))}));
  EXPECT_TRUE(LeerTextoHorario("").horario.Vacio());
  EXPECT_TRUE(LeerTextoHorario("# lun-vie 22:00-08:00\r\n").horario.Vacio());
}

TEST(Horario, CadaLineaIlegibleSeDiceConSuNumeroYNadaVale) {
  const struct {
    const char* linea;
    const char* error;
  } casos[] = {
      {"lun 25:00-08:00", "\"25:00\" no es una hora"},
      {"lun 22:00-24:01", "\"24:01\" no es una hora"},
      {"lun 22:60-08:00", "\"22:60\" no es una hora"},
      {"lun 2200-0800", "\"2200\" no es una hora"},
      {"lun 22:00-8", "\"8\" no es una hora"},
      {"lun 22:00", "\"22:00\" no es una franja: se escribe HH:MM-HH:MM"},
      {"lun 08:00-08:00", "\"08:00-08:00\" empieza y termina a la misma hora"},
      {"lun 24:00-24:00", "\"24:00-24:00\" empieza y termina a la misma hora"},
      {"lunes 22:00-08:00", "\"lunes\" no es un día de la semana (lun, mar, mié, jue, vie, sáb, dom)"},
      {"lun-xyz 22:00-08:00", "\"xyz\" no es un día de la semana (lun, mar, mié, jue, vie, sáb, dom)"},
      {"lun,,mar 22:00-08:00", "falta un día de la semana en \"\""},
      {"22:00-08:00", "faltan los días de la semana delante de \"22:00-08:00\""},
      {"lun-vie", "faltan las horas (HH:MM-HH:MM) después de \"lun-vie\""},
      {"feriado", "falta la fecha del feriado (AAAA-MM-DD)"},
      {"feriado 2026-02-30", "\"2026-02-30\" no es una fecha (AAAA-MM-DD)"},
      {"feriado 25/12/2026", "\"25/12/2026\" no es una fecha (AAAA-MM-DD)"},
  };
  for (const auto& caso : casos) {
    // Two valid lines go first, a comment and a whole Sunday, so the bad line must be reported as
    // number 3: comment lines count too.
    const LecturaHorario lectura = LeerTextoHorario(std::string("# Hora baja\r\ndom 00:00-24:00\r\n") + caso.linea);
    EXPECT_EQ(lectura.errores, (std::vector<ErrorDeLinea>{{3, caso.error}})) << caso.linea;
    // Un archivo dañado no vale entero: ni siquiera la línea buena.
    EXPECT_TRUE(lectura.horario.Vacio()) << caso.linea;
  }
  // Reading doesn't stop at the first bad line: two wrong lines give two errors.
  EXPECT_EQ(RevisarHorario("lun 25:00-08:00\nmar 22:00-99:00\n").size(), 2u);
}

TEST(Horario, HoraBajaSegunElMomento) {
  // Of the two holiday moments below, noon is the one that depends on the feriado line: at 00:00
  // on the 25th, Thursday's band is still running.
  const Horario horario = Leido(
      "lun-vie 22:00-08:00\r\n"
      "sáb 13:00-24:00\r\n"
      "dom 00:00-24:00\r\n"
      "feriado 2026-12-25\r\n");
  const struct {
    FechaHora momento;
    bool baja;
    const char* porque;
  } casos[] = {
      {Dia(21, 21, 59, 59), false, "lunes antes de la franja"},
      {Dia(21, 22, 0), true, "lunes al empezar la franja"},
      {Dia(21, 23, 59, 59), true, "lunes antes de la medianoche"},
      {Dia(22, 0, 0), true, "la franja del lunes sigue el martes"},
      {Dia(22, 7, 59, 59), true, "el último segundo de la franja"},
      {Dia(22, 8, 0), false, "el fin de la franja ya es hora alta"},
      {Dia(22, 12, 0), false, "martes a mediodía"},
      {Dia(21, 3, 0), false, "lunes de madrugada: la del domingo termina a las 24 y la del viernes no llega"},
      {Dia(26, 7, 0), true, "sábado de madrugada: la franja del viernes cruza la medianoche"},
      {Dia(26, 12, 59), false, "sábado antes de las 13"},
      {Dia(26, 13, 0), true, "sábado desde las 13"},
      {Dia(26, 23, 59, 59), true, "24:00 incluye el último minuto del día"},
      {Dia(27, 0, 0), true, "domingo a medianoche"},
      {Dia(25, 12, 0), true, "el feriado, un viernes a mediodía"},
      {Dia(25, 0, 0), true, "el feriado desde la medianoche"},
      {Dia(24, 12, 0), false, "el día antes del feriado"},
  };
  // A band includes its start and excludes its end, and after midnight it belongs to the day it
  // began. Tuesday 07:59:59 is low through Monday's bit and 08:00 is not; Saturday 07:00 is low
  // through Friday's, though Saturday's own band starts at 13:00.
  for (const auto& caso : casos) EXPECT_EQ(EsHoraBaja(horario, caso.momento), caso.baja) << caso.porque;
}

TEST(Horario, FranjasQueEmpiezanOTerminanEnLosBordesDelDia) {
  // "mar 24:00-06:00" empieza al final del martes: es el miércoles de 00:00 a 06:00.
  const Horario tarde = Leido("mar 24:00-06:00");
  // The 22nd is the Tuesday itself: its band hasn't begun at 03:00, and Monday has none that could
  // spill over.
  EXPECT_FALSE(EsHoraBaja(tarde, Dia(22, 3, 0)));
  EXPECT_TRUE(EsHoraBaja(tarde, Dia(23, 3, 0)));
  EXPECT_FALSE(EsHoraBaja(tarde, Dia(23, 6, 0)));
  // "mar 18:00-00:00" termina con el martes.
  const Horario noche = Leido("mar 18:00-00:00");
  // An end of 00:00 is minute 0, below the start at 1080, so the band runs up to midnight and
  // takes nothing from Wednesday.
  EXPECT_TRUE(EsHoraBaja(noche, Dia(22, 23, 59, 59)));
  EXPECT_FALSE(EsHoraBaja(noche, Dia(23, 0, 0)));
  // Sin franjas, nada es hora baja.
  EXPECT_FALSE(EsHoraBaja(Horario{}, Dia(27, 12, 0)));
}

}  // namespace
