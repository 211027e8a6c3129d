#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <limits>

#include "fecha.h"
#include "numero.h"
#include "registro.h"
#include "tarifa.h"

namespace {

TEST(FormatoTarifa, LineaDeLosPreciosPredeterminados) {
  EXPECT_EQ(TextoTarifa({0.0125f, 0.0118f}), "0.0125,0.0118\r\n");
}

struct CasoTarifa {
  const char* texto;
  std::optional<Tarifa> esperada;
};

void PrintTo(const CasoTarifa& c, std::ostream* os) { *os << '"' << c.texto << '"'; }

class LecturaTarifa : public ::testing::TestWithParam<CasoTarifa> {};

TEST_P(LecturaTarifa, Campos) {
  const auto& caso = GetParam();
  const auto leida = LeerTextoTarifa(caso.texto);
  ASSERT_EQ(leida.has_value(), caso.esperada.has_value()) << caso.texto;
  if (leida) {
    EXPECT_EQ(leida->sngPrecioAlta, caso.esperada->sngPrecioAlta);
    EXPECT_EQ(leida->sngPrecioBaja, caso.esperada->sngPrecioBaja);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Textos, LecturaTarifa,
    ::testing::Values(CasoTarifa{"0.0125,0.0118\r\n", Tarifa{0.0125f, 0.0118f}},
                      CasoTarifa{".0125,.0118\r\n", Tarifa{0.0125f, 0.0118f}},
                      CasoTarifa{"0.02,0.01", Tarifa{0.02f, 0.01f}},
                      CasoTarifa{"  0.02,\t 0.01\n", Tarifa{0.02f, 0.01f}},
                      CasoTarifa{"0,0\r\n", Tarifa{0, 0}},
                      CasoTarifa{"0.02,0.01,basura\r\notra línea", Tarifa{0.02f, 0.01f}},
                      CasoTarifa{"\xEF\xBB\xBF" "0.02,0.01\r\n", Tarifa{0.02f, 0.01f}},
                      CasoTarifa{"", std::nullopt},
                      CasoTarifa{"0.02\r\n", std::nullopt},
                      CasoTarifa{"0,02;0,01\r\n", std::nullopt},
                      CasoTarifa{"abc,0.01\r\n", std::nullopt},
                      CasoTarifa{"0.02,\r\n", std::nullopt},
                      CasoTarifa{"0.02,inf\r\n", std::nullopt},
                      CasoTarifa{"1e39,0.01\r\n", std::nullopt}));

TEST(FormatoNumero, PuntoDecimalSinExponenteYLasCifrasJustas) {
  EXPECT_EQ(TextoDecimalArchivo(0.15f), "0.15");
  EXPECT_EQ(TextoDecimalArchivo(0.0625f), "0.0625");
  EXPECT_EQ(TextoDecimalArchivo(12.0f), "12");
  EXPECT_EQ(TextoDecimalArchivo(0.0125f * 12), "0.15");
  EXPECT_EQ(TextoDecimalArchivo(1234567.0f), "1234567");
  // Diminuto: decimal llano, nunca «1e-07».
  EXPECT_EQ(TextoDecimalArchivo(1e-7f), "0.0000001");
  const std::string minimo = TextoDecimalArchivo(std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(minimo.find_first_of("eE"), std::string::npos);
  EXPECT_EQ(LeerDecimalArchivo(minimo), std::numeric_limits<float>::denorm_min());
}

TEST(FormatoNumero, CadaFloatVuelveIgualAlLeerloDelArchivo) {
  for (float v : {0.0125f, 0.0118f, 0.15f, 1.0f / 3, 16777215.0f, 3.4e38f, 1.17549435e-38f, 0.1f * 7}) {
    EXPECT_EQ(LeerDecimalArchivo(TextoDecimalArchivo(v)), v) << TextoDecimalArchivo(v);
  }
}

TEST(FormatoNumero, LecturaDeLaFormaDelArchivo) {
  EXPECT_EQ(LeerDecimalArchivo(".15"), 0.15f);
  EXPECT_EQ(LeerDecimalArchivo("0.15"), 0.15f);
  EXPECT_EQ(LeerDecimalArchivo("-0.5"), -0.5f);
  EXPECT_EQ(LeerDecimalArchivo("+2"), 2.0f);
  EXPECT_EQ(LeerDecimalArchivo("1.5E2"), 150.0f);
  EXPECT_EQ(LeerDecimalArchivo("5."), 5.0f);
  for (const char* malo : {"", ".", "-", "0,15", "inf", "nan", "0x10", "1e", "1e+", "12 3", "1e-60", "1e40"}) {
    EXPECT_FALSE(LeerDecimalArchivo(malo).has_value()) << malo;
  }
}

TEST(FormatoNumero, ImporteMostradoEsElImporteConDosDecimales) {
  EXPECT_EQ(ImporteMostrado(0.1575f), 0.16f);
  EXPECT_EQ(ImporteMostrado(0.15f), 0.15f);
  EXPECT_EQ(ImporteMostrado(0.004f), 0.0f);
  // Empates exactos: lejos del cero, como el formato regional.
  EXPECT_EQ(ImporteMostrado(0.125f), 0.13f);
  EXPECT_EQ(ImporteMostrado(-0.125f), -0.13f);
  EXPECT_EQ(ImporteMostrado(2.375f), 2.38f);
}

TEST(FormatoFecha, FormaDelArchivoYMedianoche) {
  EXPECT_EQ(TextoFechaArchivo(CrearFechaHora(2026, 12, 22, 17, 17, 25)), "#2026-12-22 17:17:25#");
  EXPECT_EQ(TextoFechaArchivo(CrearFechaHora(2026, 1, 2, 0, 0, 1)), "#2026-01-02 00:00:01#");
  EXPECT_EQ(TextoFechaArchivo(CrearFechaHora(2026, 1, 2)), "#2026-01-02#");
  EXPECT_EQ(LeerFechaArchivo("#2026-01-02#"), CrearFechaHora(2026, 1, 2));
  EXPECT_EQ(LeerFechaArchivo("#2026-01-02 00:00:00#"), CrearFechaHora(2026, 1, 2));
  EXPECT_EQ(LeerFechaArchivo("#2024-02-29 23:59:59#"), CrearFechaHora(2024, 2, 29, 23, 59, 59));
  for (const char* mala : {"2026-01-02", "#2026-1-02#", "#2025-02-29#", "#2026-13-01#", "#2026-04-31#",
                           "#2026-01-02 24:00:00#", "#2026-01-02 10:60:00#", "#2026-01-02 10:00#",
                           "#2026-01-02T10:00:00#", "#20a6-01-02#"}) {
    EXPECT_FALSE(LeerFechaArchivo(mala).has_value()) << mala;
  }
}

TEST(FormatoFecha, DiasCalendarioCuentaMedianoches) {
  const FechaHora d = CrearFechaHora(2026, 3, 1, 0, 0, 5);
  EXPECT_EQ(DiasCalendario(CrearFechaHora(2026, 2, 28, 23, 59), d), 1);
  EXPECT_EQ(DiasCalendario(CrearFechaHora(2026, 3, 1, 23, 50), d), 0);
  EXPECT_EQ(DiasCalendario(CrearFechaHora(2026, 3, 2, 0, 0), d), -1);
  EXPECT_EQ(DiasCalendario(CrearFechaHora(2025, 3, 1), d), 365);
}

TEST(FormatoRegistro, LaLineaDelEjemplo) {
  const RegistroSesion r{CrearFechaHora(2026, 12, 22, 17, 17, 25), CrearFechaHora(2026, 12, 22, 17, 29, 40), 12,
                         0.0125f * 12};
  EXPECT_EQ(TextoRegistro(r), "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15\r\n");
  const RegistroSesion medianoche{CrearFechaHora(2026, 12, 22), CrearFechaHora(2026, 12, 22, 0, 5), 5, 0.0625f};
  EXPECT_EQ(TextoRegistro(medianoche), "#2026-12-22#,#2026-12-22 00:05:00#,5,0.0625\r\n");
}

TEST(FormatoRegistro, LecturaDeLineas) {
  const RegistroSesion ejemplo{CrearFechaHora(2026, 12, 22, 17, 17, 25), CrearFechaHora(2026, 12, 22, 17, 29, 40),
                               12, 0.15f};
  EXPECT_EQ(LeerLineaRegistro("#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15"), ejemplo);
  EXPECT_EQ(LeerLineaRegistro("#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,.15"), ejemplo);
  EXPECT_EQ(LeerLineaRegistro("  #2026-12-22 17:17:25#, #2026-12-22 17:29:40#,\t12 , .15 "), ejemplo);
  EXPECT_EQ(LeerLineaRegistro("#2026-12-22#,#2026-12-22#,0,0.01")->Comienzo, CrearFechaHora(2026, 12, 22));
  for (const char* mala : {"#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12",
                           "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15,7",
                           "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,doce,0.15",
                           "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12.5,0.15",
                           "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,99999999999,0.15",
                           "#2026-02-30 17:17:25#,#2026-12-22 17:29:40#,12,0.15",
                           "#2026-12-22 17:1#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15",
                           "2026-12-22 17:17:25,2026-12-22 17:29:40,12,0.15"}) {
    EXPECT_FALSE(LeerLineaRegistro(mala).has_value()) << mala;
  }
}

TEST(FormatoRegistro, ElTextoSeLeeEnOrdenYCuentaLasLineasIlegibles) {
  const std::string texto =
      "#2026-12-20 10:00:00#,#2026-12-20 10:05:00#,5,0.0625\r\n"
      "\r\n"
      "basura\r\n"
      "#2026-12-21 10:00:00#,#2026-12-21 10:01:00#,1,.0125\n"
      "   \r\n"
      "#2026-13-21 10:00:00#,#2026-12-21 10:01:00#,1,.0125\r\n"
      "#2026-12-22 10:00:00#,#2026-12-22 10:12:00#,12,0.15";
  const LecturaRegistros l = LeerTextoRegistros(texto);
  ASSERT_EQ(l.registros.size(), 3u);
  EXPECT_EQ(l.registros[0].Minutos, 5);
  EXPECT_EQ(l.registros[1].Gasto, 0.0125f);
  EXPECT_EQ(l.registros[2].Comienzo, CrearFechaHora(2026, 12, 22, 10));
  EXPECT_EQ(l.lineasIlegibles, 2u);
  EXPECT_EQ(l.primeraIlegible, 3u);
}

TEST(FormatoRegistro, MarcaUtf8AlPrincipioNoEstropeaLaPrimeraLinea) {
  const LecturaRegistros l =
      LeerTextoRegistros("\xEF\xBB\xBF#2026-12-20 10:00:00#,#2026-12-20 10:05:00#,5,0.0625\r\n");
  EXPECT_EQ(l.registros.size(), 1u);
  EXPECT_EQ(l.lineasIlegibles, 0u);
}

}  // namespace

namespace {

// The reader has a fast path for short decimals; it must give exactly what from_chars gives.
TEST(FormatoNumero, ElAtajoDecimalDaLoMismoQueFromChars) {
  std::mt19937 azar(7);
  std::uniform_int_distribution<int> largo(1, 12), cifra(0, 9), coma(0, 13);
  for (int caso = 0; caso < 300000; ++caso) {
    std::string texto;
    const int cifras = largo(azar);
    const int punto = coma(azar);
    for (int i = 0; i < cifras; ++i) {
      if (i == punto) texto.push_back('.');
      texto.push_back(static_cast<char>('0' + cifra(azar)));
    }
    float esperado = 0;
    const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), esperado);
    ASSERT_EQ(r.ec, std::errc{}) << texto;
    const auto leido = LeerDecimalArchivo(texto);
    ASSERT_TRUE(leido.has_value()) << texto;
    ASSERT_EQ(std::bit_cast<uint32_t>(*leido), std::bit_cast<uint32_t>(esperado)) << texto;
  }
}

}  // namespace
