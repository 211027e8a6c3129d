// SPDX-License-Identifier: GPL-3.0-or-later
#include "grafico.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "fakes.h"

namespace {

using std::chrono::days;
using std::chrono::local_days;

RegistroSesion Fila(FechaHora comienzo, float gasto) {
  return {comienzo, comienzo + std::chrono::minutes{5}, 5, gasto};
}

local_days Dia(int anio, unsigned mes, unsigned dia) { return floor<days>(CrearFechaHora(anio, mes, dia)); }

// Dónde cae una fila de $ 1,00: índice de su mes y de su día en el gráfico, -1 si en ninguno.
struct CasoBarra {
  const char* nombre;  // sin espacios: nombra el caso
  FechaHora ahora;
  FechaHora comienzo;
  int mes;
  int dia;
};

void PrintTo(const CasoBarra& c, std::ostream* os) { *os << c.nombre; }

class Barras : public ::testing::TestWithParam<CasoBarra> {};

TEST_P(Barras, CadaFilaCaeEnSuMesYSuDia) {
  const CasoBarra& c = GetParam();
  const std::vector<RegistroSesion> filas{Fila(c.comienzo, 1.0f)};
  const GraficoGastos g = GraficarGastos(filas, c.ahora);
  ASSERT_EQ(g.meses.size(), kMesesDelGrafico);
  ASSERT_EQ(g.dias.size(), kDiasDelGrafico);
  for (std::size_t i = 0; i < kMesesDelGrafico; ++i) {
    const bool aqui = static_cast<int>(i) == c.mes;
    EXPECT_EQ(g.meses[i].cifra.centavos, aqui ? 100 : 0) << "mes " << i;
    EXPECT_EQ(g.meses[i].conexiones, aqui ? 1u : 0u) << "mes " << i;
  }
  for (std::size_t i = 0; i < kDiasDelGrafico; ++i) {
    const bool aqui = static_cast<int>(i) == c.dia;
    EXPECT_EQ(g.dias[i].cifra.centavos, aqui ? 100 : 0) << "día " << i;
    EXPECT_EQ(g.dias[i].conexiones, aqui ? 1u : 0u) << "día " << i;
  }
}

const FechaHora kDiciembre = CrearFechaHora(2026, 12, 22, 10, 30);
const FechaHora kEnero = CrearFechaHora(2027, 1, 3, 8);
const FechaHora kMarzo = CrearFechaHora(2028, 3, 1, 0, 0, 1);  // 2028 es bisiesto

INSTANTIATE_TEST_SUITE_P(
    Fechas, Barras,
    ::testing::Values(CasoBarra{"hoy_temprano", kDiciembre, CrearFechaHora(2026, 12, 22, 0, 0, 1), 11, 29},
                      // Más tarde que "ahora" pero hoy: el informe también lo cuenta en "hoy".
                      CasoBarra{"hoy_mas_tarde", kDiciembre, CrearFechaHora(2026, 12, 22, 23, 59, 59), 11, 29},
                      CasoBarra{"manana", kDiciembre, CrearFechaHora(2026, 12, 23, 0, 0, 0), -1, -1},
                      CasoBarra{"el_anio_que_viene", kDiciembre, CrearFechaHora(2027, 12, 1), -1, -1},
                      CasoBarra{"primero_del_mes", kDiciembre, CrearFechaHora(2026, 12, 1), 11, 8},
                      CasoBarra{"fin_del_mes_anterior", kDiciembre, CrearFechaHora(2026, 11, 30, 23, 59, 59), 10, 7},
                      CasoBarra{"hace_29_dias", kDiciembre, CrearFechaHora(2026, 11, 23, 12), 10, 0},
                      CasoBarra{"hace_30_dias", kDiciembre, CrearFechaHora(2026, 11, 22, 23, 59), 10, -1},
                      CasoBarra{"hace_once_meses", kDiciembre, CrearFechaHora(2026, 1, 1), 0, -1},
                      CasoBarra{"hace_doce_meses", kDiciembre, CrearFechaHora(2025, 12, 31, 23, 59, 59), -1, -1},
                      // Con el año nuevo, el mes anterior y los días de diciembre son del año pasado.
                      CasoBarra{"fin_de_anio", kEnero, CrearFechaHora(2026, 12, 31, 23, 59), 10, 26},
                      CasoBarra{"anio_nuevo", kEnero, CrearFechaHora(2027, 1, 1), 11, 27},
                      CasoBarra{"febrero_del_anio_pasado", kEnero, CrearFechaHora(2026, 2, 1), 0, -1},
                      CasoBarra{"enero_del_anio_pasado", kEnero, CrearFechaHora(2026, 1, 31), -1, -1},
                      CasoBarra{"29_de_febrero", kMarzo, CrearFechaHora(2028, 2, 29, 12), 10, 28},
                      CasoBarra{"primero_de_febrero", kMarzo, CrearFechaHora(2028, 2, 1), 10, 0},
                      CasoBarra{"31_de_enero", kMarzo, CrearFechaHora(2028, 1, 31), 9, -1}),
    [](const ::testing::TestParamInfo<CasoBarra>& info) { return std::string(info.param.nombre); });

TEST(Grafico, LosPeriodosVanSeguidosDelMasViejoAlActualAunqueEstenVacios) {
  const GraficoGastos g = GraficarGastos({}, kEnero);
  ASSERT_EQ(g.meses.size(), kMesesDelGrafico);
  EXPECT_EQ(g.meses.front().desde, Dia(2026, 2, 1));
  EXPECT_EQ(g.meses[10].desde, Dia(2026, 12, 1));
  EXPECT_EQ(g.meses.back().desde, Dia(2027, 1, 1));
  ASSERT_EQ(g.dias.size(), kDiasDelGrafico);
  EXPECT_EQ(g.dias.front().desde, Dia(2026, 12, 5));
  EXPECT_EQ(g.dias.back().desde, Dia(2027, 1, 3));
  for (std::size_t i = 1; i < kDiasDelGrafico; ++i) EXPECT_EQ(g.dias[i].desde - g.dias[i - 1].desde, days{1}) << i;
  for (const BarraGasto& barra : g.meses) {
    EXPECT_EQ(barra.cifra, CifraGasto{}) << barra.desde.time_since_epoch().count();
    EXPECT_EQ(barra.conexiones, 0u);
  }
}

// Un día sin conexiones entre dos que tienen: su barra está, en cero, y las vecinas suman lo suyo
// tal como se muestra (0,1575 se ve 0,16).
TEST(Grafico, UnDiaSinConexionesQuedaEnCeroEntreLosDemas) {
  const std::vector<RegistroSesion> filas{Fila(CrearFechaHora(2026, 12, 20, 9), 0.1575f),
                                          Fila(CrearFechaHora(2026, 12, 20, 21), 0.1575f),
                                          Fila(CrearFechaHora(2026, 12, 22, 7), -0.125f)};
  const GraficoGastos g = GraficarGastos(filas, kDiciembre);
  EXPECT_EQ(g.dias[27].cifra.centavos, 32);
  EXPECT_EQ(g.dias[27].conexiones, 2u);
  EXPECT_EQ(g.dias[28].cifra.centavos, 0);
  EXPECT_EQ(g.dias[28].conexiones, 0u);
  EXPECT_EQ(g.dias[29].cifra.centavos, -13);
  EXPECT_EQ(g.meses.back().cifra.centavos, 32 - 13);
  EXPECT_EQ(g.meses.back().conexiones, 3u);
}

TEST(Grafico, ImportesQueNoCabenEnCentavosQuedanAproximadosSoloEnSuBarra) {
  const std::vector<RegistroSesion> filas{Fila(CrearFechaHora(2026, 12, 21), 1e30f),
                                          Fila(CrearFechaHora(2026, 12, 22), 0.5f)};
  const GraficoGastos g = GraficarGastos(filas, kDiciembre);
  EXPECT_FALSE(g.dias[28].cifra.cabeEn64);
  EXPECT_FLOAT_EQ(static_cast<float>(g.dias[28].cifra.aproximada / 100), 1e30f);
  EXPECT_TRUE(g.dias[29].cifra.cabeEn64);
  EXPECT_EQ(g.dias[29].cifra.centavos, 50);
  EXPECT_FALSE(g.meses.back().cifra.cabeEn64);
}

// 10^5 filas de dos años y unos días por venir, desordenadas: cada barra es, al centavo, la suma de lo que muestran sus
// filas, contada aparte por el texto de la fecha en el archivo; y la de cada día, lo que el informe
// muestra como "Gasto de hoy" para las filas de ese día.
TEST(Grafico, CadaBarraEsLaSumaExactaDeLoQueMuestranSusFilas) {
  std::mt19937 azar(17);
  std::uniform_int_distribution<int> dias(-3, 730), segundos(0, 86399), minutos(1, 600);
  std::vector<RegistroSesion> filas;
  std::map<std::string, std::pair<std::int64_t, std::size_t>> porMes, porDia;  // "aaaa-mm", "aaaa-mm-dd"
  const local_days hoy = floor<days>(kDiciembre);
  for (int i = 0; i < 100000; ++i) {
    const float gasto = i % 1000 == 0 ? 98765.43f : i % 7 == 0 ? 0.1575f : 0.0125f * static_cast<float>(minutos(azar));
    const FechaHora comienzo = FechaHora{hoy - days{dias(azar)}} + std::chrono::seconds{segundos(azar)};
    filas.push_back(Fila(comienzo, gasto));
    if (floor<days>(comienzo) > hoy) continue;  // días que no llegaron: en ninguna barra
    const std::string fecha = TextoFechaArchivo(comienzo).substr(1, 10);
    const auto centavos = static_cast<std::int64_t>(std::llround(static_cast<double>(gasto) * 100));
    for (const auto& [mapa, clave] : {std::pair{&porMes, fecha.substr(0, 7)}, std::pair{&porDia, fecha}}) {
      (*mapa)[clave].first += centavos;
      ++(*mapa)[clave].second;
    }
  }
  const GraficoGastos g = GraficarGastos(filas, kDiciembre);
  std::int64_t enLasBarras = 0;
  for (const BarraGasto& barra : g.meses) {
    const auto& [centavos, conexiones] = porMes[TextoFechaArchivo(FechaHora{barra.desde}).substr(1, 7)];
    EXPECT_TRUE(barra.cifra.cabeEn64);
    EXPECT_EQ(barra.cifra.centavos, centavos);
    EXPECT_EQ(barra.conexiones, conexiones);
    EXPECT_GT(barra.conexiones, 0u);
    enLasBarras += barra.cifra.centavos;
  }
  EXPECT_GT(enLasBarras, std::int64_t{1} << 24);  // más de lo que un float guarda exacto
  for (const BarraGasto& barra : g.dias) {
    const auto& [centavos, conexiones] = porDia[TextoFechaArchivo(FechaHora{barra.desde}).substr(1, 10)];
    EXPECT_EQ(barra.cifra.centavos, centavos);
    EXPECT_EQ(barra.conexiones, conexiones);
    std::vector<RegistroSesion> delDia;
    std::copy_if(filas.begin(), filas.end(), std::back_inserter(delDia),
                 [&](const RegistroSesion& f) { return floor<days>(f.Comienzo) == barra.desde; });
    EXPECT_EQ(barra.cifra, ResumirGastos(delDia, FechaHora{barra.desde} + std::chrono::hours{12}).curGastoDiario);
  }
}

}  // namespace

namespace {

// Una barra de $ 1,00 por conexión en los días (índices) que se dan, con el «ahora» de diciembre.
GraficoGastos ConConexiones(std::initializer_list<int> dias) {
  std::vector<RegistroSesion> filas;
  for (const int dia : dias) filas.push_back(Fila(FechaHora{floor<days>(kDiciembre) - days{29 - dia}}, 1.0f));
  return GraficarGastos(filas, kDiciembre);
}

}  // namespace

// Bajo cada día su número; el mes, bajo el primero y donde empieza uno. Bajo cada mes su nombre; el
// año, bajo el primero y en enero.
TEST(Grafico, LasEtiquetasDicenElDiaYElMesDondeEmpieza) {
  const RegionalArgentina regional;
  const GraficoGastos g = GraficarGastos({}, kEnero);  // del 5 de diciembre al 3 de enero
  const std::vector<EtiquetaBarra> dias = EtiquetarBarras(g.dias, false, regional);
  ASSERT_EQ(dias.size(), kDiasDelGrafico);
  EXPECT_EQ(dias[0].arriba, "5");
  EXPECT_EQ(dias[0].abajo, "dic 2026");
  EXPECT_EQ(dias[1].arriba, "6");
  EXPECT_EQ(dias[1].abajo, "");
  EXPECT_EQ(dias[26].arriba, "31");
  EXPECT_EQ(dias[27].arriba, "1");
  EXPECT_EQ(dias[27].abajo, "ene 2027");
  EXPECT_EQ(dias[29].arriba, "3");
  std::size_t marcas = 0;
  for (const EtiquetaBarra& e : dias) marcas += e.abajo.empty() ? 0 : 1;
  EXPECT_EQ(marcas, 2u);

  const std::vector<EtiquetaBarra> meses = EtiquetarBarras(g.meses, true, regional);  // febrero a enero
  ASSERT_EQ(meses.size(), kMesesDelGrafico);
  EXPECT_EQ(meses[0].arriba, "feb");
  EXPECT_EQ(meses[0].abajo, "2026");
  EXPECT_EQ(meses[1].abajo, "");
  EXPECT_EQ(meses[10].arriba, "dic");
  EXPECT_EQ(meses[11].arriba, "ene");
  EXPECT_EQ(meses[11].abajo, "2027");
}

TEST(Grafico, ElDetalleDeUnaBarraDiceElPeriodoElGastoYLasConexiones) {
  const RegionalArgentina regional;
  const GraficoGastos g = ConConexiones({27, 29, 29, 29});
  struct Caso {
    const BarraGasto& barra;
    bool porMes;
    const char* periodo;
    const char* gasto;
  };
  const Caso casos[] = {
      {g.dias[29], false, "martes, 22 de diciembre de 2026", "$ 3,00, 3 conexiones"},
      {g.dias[27], false, "domingo, 20 de diciembre de 2026", "$ 1,00, 1 conexión"},
      {g.dias[28], false, "lunes, 21 de diciembre de 2026", "$ 0,00, sin conexiones"},
      {g.meses[11], true, "diciembre de 2026", "$ 4,00, 4 conexiones"},
  };
  for (const Caso& c : casos) {
    const DetalleBarra detalle = DetallarBarra(c.barra, c.porMes, regional);
    EXPECT_EQ(detalle.periodo, c.periodo);
    EXPECT_EQ(detalle.gasto, c.gasto) << c.periodo;
  }
}

TEST(Grafico, LaDescripcionDiceElPeriodoLaBarraMasAltaYElTotal) {
  const RegionalArgentina regional;
  const GraficoGastos g = ConConexiones({3, 27, 27, 29});
  EXPECT_EQ(DescribirGrafico(g.dias, false, regional),
            "Los últimos 30 días, del lunes, 23 de noviembre de 2026 al martes, 22 de diciembre de 2026. "
            "El día más alto: domingo, 20 de diciembre de 2026, con $ 2,00. En total: $ 4,00 en 4 conexiones.");
  EXPECT_EQ(DescribirGrafico(g.meses, true, regional),
            "Los últimos 12 meses, de enero de 2026 a diciembre de 2026. "
            "El mes más alto: diciembre de 2026, con $ 3,00. En total: $ 4,00 en 4 conexiones.");
  // Entre dos iguales, la más reciente.
  const GraficoGastos empate = ConConexiones({10, 20});
  EXPECT_NE(DescribirGrafico(empate.dias, false, regional).find("El día más alto: domingo, 13 de diciembre"),
            std::string::npos);
  EXPECT_EQ(DescribirGrafico(GraficarGastos({}, kDiciembre).dias, false, regional),
            "Los últimos 30 días, del lunes, 23 de noviembre de 2026 al martes, 22 de diciembre de 2026. "
            "Sin conexiones en ese período.");
  // Un total que no cabe en 64 bits se dice entero igual, nunca «inf».
  const std::vector<RegistroSesion> enormes{Fila(kDiciembre, 3e38f), Fila(kDiciembre - days{1}, 3e38f)};
  const std::string enorme = DescribirGrafico(GraficarGastos(enormes, kDiciembre).dias, false, regional);
  EXPECT_EQ(enorme.find("inf"), std::string::npos) << enorme;
  EXPECT_NE(enorme.find("En total: $ 600.000.001.099.551.151.555.607.988.562.290.540.544,00 en 2 conexiones."),
            std::string::npos)
      << enorme;
}

// Antes de la primera conexión (sin archivo o vacío) el gráfico abre sin cuadro y con un renglón
// que lo explica; un archivo que no se pudo leer sigue teniendo su aviso.
TEST(Grafico, SinConexionesTodaviaUnRenglonYNingunAviso) {
  LecturaRegistros falta;
  falta.falta = true;
  LecturaRegistros vacio;
  LecturaRegistros ilegible;
  ilegible.error = "Permiso denegado";
  LecturaRegistros conLineasMalas;
  conLineasMalas.lineasIlegibles = 1;
  conLineasMalas.primeraIlegible = 2;
  const GraficoGastos sinBarras = GraficarGastos({}, kDiciembre);
  const std::vector<RegistroSesion> viejas{Fila(CrearFechaHora(2020, 1, 1), 1.0f)};
  const GraficoGastos conViejas = GraficarGastos(viejas, kDiciembre);
  const std::string todavia = "Todavía no hay conexiones registradas: cada conexión que cueste algo aparecerá aquí.";
  struct Caso {
    const char* nombre;
    const LecturaRegistros& lectura;
    bool hayFilas;
    const GraficoGastos& grafico;
    std::string renglon;
    std::string aviso;
  };
  const Caso casos[] = {
      {"sin archivo", falta, false, sinBarras, todavia, ""},
      {"vacío", vacio, false, sinBarras, todavia, ""},
      {"solo viejas", vacio, true, conViejas, "No hubo conexiones en los últimos 12 meses.", ""},
      {"con barras", vacio, true, ConConexiones({29}), "", ""},
      {"ilegible", ilegible, false, sinBarras, "", "No se pudo leer el archivo activity.log: Permiso denegado."},
      {"líneas malas", conLineasMalas, false, sinBarras, "", "Una línea de activity.log no se pudo leer (la línea 2)."},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(RenglonDelGrafico(c.lectura, c.hayFilas, c.grafico), c.renglon) << c.nombre;
    EXPECT_EQ(AvisoDelGrafico(c.lectura, c.hayFilas), c.aviso) << c.nombre;
  }
}
