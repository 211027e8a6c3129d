// SPDX-License-Identifier: GPL-3.0-or-later
#include "resumen.h"

#include <gtest/gtest.h>

#include <vector>

#include "numero.h"

namespace {

const FechaHora kAhora = CrearFechaHora(2026, 12, 22, 10, 30);

RegistroSesion Fila(FechaHora comienzo, float gasto) {
  return {comienzo, comienzo + std::chrono::minutes{5}, 5, gasto};
}

struct CasoEdad {
  const char* nombre;  // sin espacios: nombra el caso
  FechaHora comienzo;
  float diario, semanal, mensual;
};

void PrintTo(const CasoEdad& c, std::ostream* os) { *os << c.nombre; }

class Periodos : public ::testing::TestWithParam<CasoEdad> {};

TEST_P(Periodos, CadaFilaCuentaEnUnSoloPeriodoYEnElTotal) {
  const CasoEdad& c = GetParam();
  const std::vector<RegistroSesion> filas{Fila(c.comienzo, 1.0f)};
  const ResumenGasto r = ResumirGastos(filas, kAhora);
  EXPECT_EQ(r.sngGastoDiario, c.diario) << c.nombre;
  EXPECT_EQ(r.sngGastoSemanal, c.semanal) << c.nombre;
  EXPECT_EQ(r.sngGastoMensual, c.mensual) << c.nombre;
  EXPECT_EQ(r.sngGastoTotal, 1.0f) << c.nombre;
}

INSTANTIATE_TEST_SUITE_P(Edades, Periodos,
                         ::testing::Values(CasoEdad{"hoy_temprano", CrearFechaHora(2026, 12, 22, 0, 0, 5), 1, 0, 0},
                                           CasoEdad{"hoy_tarde", CrearFechaHora(2026, 12, 22, 23, 50), 1, 0, 0},
                                           CasoEdad{"ayer_2359", CrearFechaHora(2026, 12, 21, 23, 59), 0, 1, 0},
                                           CasoEdad{"hace_6_dias", CrearFechaHora(2026, 12, 16, 12), 0, 1, 0},
                                           CasoEdad{"hace_7_dias", CrearFechaHora(2026, 12, 15, 12), 0, 0, 1},
                                           CasoEdad{"hace_29_dias", CrearFechaHora(2026, 11, 23, 12), 0, 0, 1},
                                           CasoEdad{"hace_30_dias", CrearFechaHora(2026, 11, 22, 12), 0, 0, 0},
                                           CasoEdad{"manana", CrearFechaHora(2026, 12, 23, 9), 0, 1, 0}),
                         [](const ::testing::TestParamInfo<CasoEdad>& info) { return std::string(info.param.nombre); });

TEST(Resumen, SumaLosImportesTalComoSeMuestran) {
  const std::vector<RegistroSesion> filas{Fila(kAhora, 0.1575f), Fila(kAhora, 0.1575f)};
  const ResumenGasto r = ResumirGastos(filas, kAhora);
  EXPECT_EQ(r.sngGastoDiario, 0.16f + 0.16f);
  EXPECT_EQ(r.sngGastoTotal, 0.16f + 0.16f);
}

TEST(Resumen, SumasEnSimplePrecisionEnElOrdenDeLasFilas) {
  std::vector<RegistroSesion> filas;
  float esperado = 0;
  for (int i = 0; i < 1000; ++i) {
    filas.push_back(Fila(CrearFechaHora(2026, 1, 1), 0.01f * static_cast<float>(i % 7 + 1)));
    esperado += ImporteMostrado(filas.back().Gasto);
  }
  EXPECT_EQ(ResumirGastos(filas, kAhora).sngGastoTotal, esperado);
}

TEST(Resumen, SinFilasTodoEsCero) {
  const ResumenGasto r = ResumirGastos({}, kAhora);
  EXPECT_EQ(r.sngGastoDiario, 0.0f);
  EXPECT_EQ(r.sngGastoSemanal, 0.0f);
  EXPECT_EQ(r.sngGastoMensual, 0.0f);
  EXPECT_EQ(r.sngGastoTotal, 0.0f);
}

}  // namespace
