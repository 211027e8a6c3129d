// SPDX-License-Identifier: GPL-3.0-or-later
#include "resumen.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "fakes.h"
#include "numero.h"

namespace {

const FechaHora kAhora = CrearFechaHora(2026, 12, 22, 10, 30);

RegistroSesion Fila(FechaHora comienzo, float gasto) {
  return {comienzo, comienzo + std::chrono::minutes{5}, 5, gasto};
}

struct CasoEdad {
  const char* nombre;  // sin espacios: nombra el caso
  FechaHora comienzo;
  std::int64_t diario, semanal, mensual;  // en centavos
};

void PrintTo(const CasoEdad& c, std::ostream* os) { *os << c.nombre; }

class Periodos : public ::testing::TestWithParam<CasoEdad> {};

TEST_P(Periodos, CadaFilaCuentaEnUnSoloPeriodoYEnElTotal) {
  const CasoEdad& c = GetParam();
  const std::vector<RegistroSesion> filas{Fila(c.comienzo, 1.0f)};
  const ResumenGasto r = ResumirGastos(filas, kAhora);
  EXPECT_EQ(r.curGastoDiario.centavos, c.diario) << c.nombre;
  EXPECT_EQ(r.curGastoSemanal.centavos, c.semanal) << c.nombre;
  EXPECT_EQ(r.curGastoMensual.centavos, c.mensual) << c.nombre;
  EXPECT_EQ(r.curGastoTotal.centavos, 100) << c.nombre;
}

INSTANTIATE_TEST_SUITE_P(
    Edades, Periodos,
    ::testing::Values(CasoEdad{"hoy_temprano", CrearFechaHora(2026, 12, 22, 0, 0, 5), 100, 0, 0},
                      CasoEdad{"hoy_tarde", CrearFechaHora(2026, 12, 22, 23, 50), 100, 0, 0},
                      CasoEdad{"ayer_2359", CrearFechaHora(2026, 12, 21, 23, 59), 0, 100, 0},
                      CasoEdad{"hace_6_dias", CrearFechaHora(2026, 12, 16, 12), 0, 100, 0},
                      CasoEdad{"hace_7_dias", CrearFechaHora(2026, 12, 15, 12), 0, 0, 100},
                      CasoEdad{"hace_29_dias", CrearFechaHora(2026, 11, 23, 12), 0, 0, 100},
                      CasoEdad{"hace_30_dias", CrearFechaHora(2026, 11, 22, 12), 0, 0, 0},
                      CasoEdad{"manana", CrearFechaHora(2026, 12, 23, 9), 0, 100, 0},
                      // Los bordes de cada período, en la medianoche justa.
                      CasoEdad{"hoy_medianoche", CrearFechaHora(2026, 12, 22), 100, 0, 0},
                      CasoEdad{"manana_medianoche", CrearFechaHora(2026, 12, 23), 0, 100, 0},
                      CasoEdad{"hace_6_dias_medianoche", CrearFechaHora(2026, 12, 16), 0, 100, 0},
                      CasoEdad{"hace_7_dias_al_final", CrearFechaHora(2026, 12, 15, 23, 59, 59), 0, 0, 100},
                      CasoEdad{"hace_29_dias_medianoche", CrearFechaHora(2026, 11, 23), 0, 0, 100},
                      CasoEdad{"hace_30_dias_al_final", CrearFechaHora(2026, 11, 22, 23, 59, 59), 0, 0, 0}),
    [](const ::testing::TestParamInfo<CasoEdad>& info) { return std::string(info.param.nombre); });

TEST(Resumen, SumaLosImportesTalComoSeMuestran) {
  const std::vector<RegistroSesion> filas{Fila(kAhora, 0.1575f), Fila(kAhora, 0.1575f), Fila(kAhora, -0.125f)};
  const ResumenGasto r = ResumirGastos(filas, kAhora);
  EXPECT_EQ(r.curGastoDiario.centavos, 16 + 16 - 13);
  EXPECT_EQ(r.curGastoTotal.centavos, 16 + 16 - 13);
  EXPECT_TRUE(r.curGastoTotal.cabeEn64);
  EXPECT_EQ(TextoCifra(r.curGastoTotal, RegionalArgentina{}), "$ 0,19");
}

// Un registro de los de siempre, chico, da las cifras de antes: la suma en simple precisión, en el
// orden de las filas, mostrada con dos decimales.
TEST(Resumen, UnRegistroChicoDaLasCifrasDeSiempre) {
  const RegionalArgentina regional;
  std::vector<RegistroSesion> filas;
  float antes = 0;
  for (int i = 0; i < 1000; ++i) {
    filas.push_back(Fila(CrearFechaHora(2026, 1, 1), 0.0125f * static_cast<float>(i % 97 + 1)));
    antes += ImporteMostrado(filas.back().Gasto);
  }
  EXPECT_EQ(TextoCifra(ResumirGastos(filas, kAhora).curGastoTotal, regional), "$ " + regional.TextoImporte(antes));
}

// Los centavos de un texto como «1.234,56» o «-0,05», leídos como texto: sin pasar por un número con coma.
std::int64_t CentavosDelTexto(const std::string& texto) {
  std::int64_t centavos = 0;
  for (const char c : texto) {
    if (c >= '0' && c <= '9') centavos = centavos * 10 + (c - '0');
  }
  return texto.front() == '-' ? -centavos : centavos;
}

// Un millón de filas: cada cifra es, al centavo, la suma de lo que muestran sus filas, también donde
// un float ya no guarda los centavos (pasados los 167.772,16) y con importes que no son de minutos.
TEST(Resumen, CadaCifraEsLaSumaExactaDeLoQueMuestranSusFilas) {
  const RegionalArgentina regional;
  std::mt19937 azar(11);
  std::uniform_int_distribution<int> dias(-1, 40), minutos(1, 600);
  std::vector<RegistroSesion> filas;
  std::int64_t esperadas[4] = {};
  for (int i = 0; i < 1000000; ++i) {
    const float gasto = i % 1000 == 0 ? 98765.43f : i % 7 == 0 ? 0.1575f : 0.0125f * static_cast<float>(minutos(azar));
    filas.push_back(Fila(kAhora - std::chrono::days{dias(azar)}, gasto));
    const std::int64_t mostrados = CentavosDelTexto(regional.TextoImporte(gasto));
    const int edad = DiasCalendario(filas.back().Comienzo, kAhora);
    if (edad == 0)
      esperadas[0] += mostrados;
    else if (edad < 7)
      esperadas[1] += mostrados;
    else if (edad < 30)
      esperadas[2] += mostrados;
    esperadas[3] += mostrados;
  }
  const ResumenGasto r = ResumirGastos(filas, kAhora);
  const CifraGasto* cifras[4] = {&r.curGastoDiario, &r.curGastoSemanal, &r.curGastoMensual, &r.curGastoTotal};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(cifras[i]->cabeEn64) << i;
    EXPECT_EQ(cifras[i]->centavos, esperadas[i]) << i;
    EXPECT_GT(cifras[i]->centavos, std::int64_t{1} << 24) << i;  // más de lo que un float guarda exacto
  }
  // Y así se muestra: el texto de los centavos, con los miles.
  EXPECT_EQ(CentavosDelTexto(TextoCifra(r.curGastoTotal, regional).substr(2)), esperadas[3]);
}

// Más de 92 billones no caben en centavos de 64 bits: la cifra sigue siendo la suma exacta de lo que
// muestran las filas, entera y con los miles (nunca «inf»), también si vuelve a ser chica.
TEST(Resumen, ImportesQueNoCabenEn64BitsSeSumanIgualAlCentavo) {
  const RegionalArgentina regional;
  const float maximo = std::numeric_limits<float>::max();
  const struct {
    std::vector<float> importes;
    const char* texto;
  } casos[] = {
      {{0.15f, 1e30f}, "$ 1.000.000.015.047.466.219.876.688.855.040,15"},
      {{3e38f, 3e38f}, "$ 600.000.001.099.551.151.555.607.988.562.290.540.544,00"},
      {{-3e38f, -3e38f}, "$ -600.000.001.099.551.151.555.607.988.562.290.540.544,00"},
      {{maximo, maximo, -maximo}, "$ 340.282.346.638.528.859.811.704.183.484.516.925.440,00"},
      {{1e30f, -1e30f, 0.15f}, "$ 0,15"},
      {{6e16f, 6e16f}, "$ 120.000.003.270.770.688,00"},
      {std::vector<float>(1000, maximo), "$ 340.282.346.638.528.859.811.704.183.484.516.925.440.000,00"},
  };
  for (const auto& caso : casos) {
    std::vector<RegistroSesion> filas;
    for (const float importe : caso.importes) filas.push_back(Fila(kAhora, importe));
    const ResumenGasto r = ResumirGastos(filas, kAhora);
    EXPECT_FALSE(r.curGastoTotal.cabeEn64) << caso.texto;
    EXPECT_EQ(TextoCifra(r.curGastoTotal, regional), caso.texto);
    EXPECT_EQ(TextoCifra(r.curGastoDiario, regional), caso.texto);
    // Las demás cifras no se enteran.
    EXPECT_TRUE(r.curGastoSemanal.cabeEn64);
    EXPECT_EQ(TextoCifra(r.curGastoSemanal, regional), "$ 0,00");
  }
  const std::vector<RegistroSesion> una{Fila(kAhora, 6e16f)};
  EXPECT_TRUE(ResumirGastos(una, kAhora).curGastoTotal.cabeEn64);
  EXPECT_EQ(ResumirGastos(una, kAhora).curGastoTotal.centavos, *CentavosMostrados(6e16f));
}

// El informe suma las filas en las dos listas en que las leyó: cortadas en cualquier fila, las
// mismas cifras, exactas y aproximadas, que de una sola lista; también las que no caben en 64 bits.
TEST(Resumen, DosListasSeguidasDanLasCifrasDeUnaSola) {
  const float maximo = std::numeric_limits<float>::max();
  const std::vector<std::vector<float>> importes = {
      {0.15f, 1.1f, 0.0125f, 3.33f, 0.1f, 12.5f},
      {0.15f, 1e30f, -1e30f, 0.15f},
      {maximo, 0.15f, maximo, -maximo, 2.5f},
  };
  for (const std::vector<float>& caso : importes) {
    std::vector<RegistroSesion> filas;
    // Hoy, esta semana, este mes y antes, alternados.
    const FechaHora comienzos[] = {kAhora, CrearFechaHora(2026, 12, 19), CrearFechaHora(2026, 12, 1),
                                   CrearFechaHora(2025, 1, 1)};
    for (std::size_t i = 0; i < caso.size(); ++i) filas.push_back(Fila(comienzos[i % 4], caso[i]));
    const ResumenGasto una = ResumirGastos(filas, kAhora);
    const std::span<const RegistroSesion> todas(filas);
    for (std::size_t corte = 0; corte <= filas.size(); ++corte) {
      EXPECT_EQ(ResumirGastos(todas.first(corte), todas.subspan(corte), kAhora), una)
          << "cortadas tras " << corte << " de " << filas.size();
    }
  }
}

TEST(Resumen, SinFilasTodoEsCero) {
  const ResumenGasto r = ResumirGastos({}, kAhora);
  for (const CifraGasto* cifra : {&r.curGastoDiario, &r.curGastoSemanal, &r.curGastoMensual, &r.curGastoTotal}) {
    EXPECT_EQ(cifra->centavos, 0);
    EXPECT_TRUE(cifra->cabeEn64);
    EXPECT_EQ(TextoCifra(*cifra, RegionalArgentina{}), "$ 0,00");
  }
}

}  // namespace
