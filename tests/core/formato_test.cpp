// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fecha.h"
#include "numero.h"
#include "registro.h"
#include "tarifa.h"

namespace {

// Checks the text forms of prices, decimal numbers, dates and session records, together with the
// rounding of displayed amounts. Small examples fix the accepted and rejected forms, while larger
// sweeps compare the project's own arithmetic with std::from_chars, std::to_chars and the chrono
// calendar. Readers of single values return an optional, and LeerTextoRegistros instead collects
// the good records and counts the bad lines. Random inputs come from generators with fixed seeds,
// local to their tests, so no test depends on another.
TEST(FormatoTarifa, LineaDeLosPreciosPredeterminados) {
  EXPECT_EQ(TextoTarifa({0.0125f, 0.0118f}), "0.0125,0.0118\r\n");
}

// One input with its expected outcome; nullopt means the text must be refused as a whole, not read
// in part.
struct CasoTarifa {
  const char* texto;
  std::optional<Tarifa> esperada;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CasoTarifa. Without it, a failing case would be shown as raw bytes.
void PrintTo(const CasoTarifa& c, std::ostream* os) { *os << '"' << c.texto << '"'; }

// Empty on purpose: the fixture only carries the parameter that TEST_P reads through GetParam.
class LecturaTarifa : public ::testing::TestWithParam<CasoTarifa> {};

TEST_P(LecturaTarifa, Campos) {
  const auto& caso = GetParam();
  const auto leida = LeerTextoTarifa(caso.texto);
  // This has to be an ASSERT: if only one side held a value, going on would dereference the empty
  // expected optional below.
  ASSERT_EQ(leida.has_value(), caso.esperada.has_value()) << caso.texto;
  if (leida) {
    EXPECT_EQ(leida->sngPrecioAlta, caso.esperada->sngPrecioAlta);
    EXPECT_EQ(leida->sngPrecioBaja, caso.esperada->sngPrecioBaja);
  }
}

// clang-format off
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
// clang-format on

TEST(FormatoNumero, PuntoDecimalSinExponenteYLasCifrasJustas) {
  EXPECT_EQ(TextoDecimalArchivo(0.15f), "0.15");
  EXPECT_EQ(TextoDecimalArchivo(0.0625f), "0.0625");
  EXPECT_EQ(TextoDecimalArchivo(12.0f), "12");
  // The product is taken in float, and the writer must find the shortest digits that identify it,
  // so no rounding tail may show after 0.15.
  EXPECT_EQ(TextoDecimalArchivo(0.0125f * 12), "0.15");
  EXPECT_EQ(TextoDecimalArchivo(1234567.0f), "1234567");
  // Diminuto: decimal llano, nunca «1e-07».
  EXPECT_EQ(TextoDecimalArchivo(1e-7f), "0.0000001");
  // The smallest subnormal is about 1.4e-45, so its plain form needs more than forty zeros after
  // the point. This is the long end of what the writer must produce without an exponent.
  const std::string minimo = TextoDecimalArchivo(std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(minimo.find_first_of("eE"), std::string::npos);
  EXPECT_EQ(LeerDecimalArchivo(minimo), std::numeric_limits<float>::denorm_min());
}

TEST(FormatoNumero, CadaFloatVuelveIgualAlLeerloDelArchivo) {
  // Includes a repeating fraction, 2^24 - 1, values near both ends of the normal range, and a
  // product that carries rounding error.
  for (float v : {0.0125f, 0.0118f, 0.15f, 1.0f / 3, 16777215.0f, 3.4e38f, 1.17549435e-38f, 0.1f * 7}) {
    // Exact equality is intended. An empty optional never equals a float, so a refused text fails
    // here too.
    EXPECT_EQ(LeerDecimalArchivo(TextoDecimalArchivo(v)), v) << TextoDecimalArchivo(v);
  }
}

TEST(FormatoNumero, LecturaDeLaFormaDelArchivo) {
  EXPECT_EQ(LeerDecimalArchivo(".15"), 0.15f);
  EXPECT_EQ(LeerDecimalArchivo("0.15"), 0.15f);
  EXPECT_EQ(LeerDecimalArchivo("-0.5"), -0.5f);
  // A leading plus is accepted here, although std::from_chars itself refuses one.
  EXPECT_EQ(LeerDecimalArchivo("+2"), 2.0f);
  EXPECT_EQ(LeerDecimalArchivo("1.5E2"), 150.0f);
  EXPECT_EQ(LeerDecimalArchivo("5."), 5.0f);
  // from_chars would take inf and nan, and would stop quietly after the 0 of 0x10; here the whole
  // text must be a finite number. 1e-60 is too small for a float and 1e40 too large, and both are
  // refused instead of becoming zero or infinity.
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
  // Rounding half to even would also give 2.38 here; it is 0.125 that tells the two rules apart,
  // since half to even would give 0.12.
  EXPECT_EQ(ImporteMostrado(2.375f), 2.38f);
}

// The summary adds each amount as shown: written with two decimals and read back. The core does
// it with arithmetic; it must give what the text round trip gives, for every kind of float.
TEST(FormatoNumero, ImporteMostradoEsElTextoConDosDecimalesVueltoALeer) {
  // Reference result by way of text. Widening to double is exact, so the rounding is decided on
  // the float's true value and not on the decimal it was typed as.
  const auto porTexto = [](float importe) {
    double valor = importe;
    // A tie at two decimals is an odd multiple of 1/8; the regional format takes it away from zero.
    const double octavos = valor * 8;
    // For 0.125, octavos is 1, so the value is nudged to 0.125000001 and prints as 0.13. A float
    // can hold odd eighths only below 2^21, where doubles are less than 2.4e-10 apart, so the
    // nudge is not lost.
    if (octavos == std::floor(octavos) && std::fmod(octavos, 2) != 0) valor += valor > 0 ? 1e-9 : -1e-9;
    // The largest float has 39 integer digits; with sign, point and two decimals it takes 43
    // characters, so the buffer holds any finite input.
    char texto[64];
    const auto escrito = std::to_chars(texto, texto + sizeof texto, valor, std::chars_format::fixed, 2);
    double leido = 0;
    std::from_chars(texto, escrito.ptr, leido);
    return static_cast<float>(leido);
  };
  std::vector<float> valores;
  // Every odd k is an exact tie, from -9999.875 to 9999.875; the even ones are quarters that need
  // no tie rule.
  for (int k = -80000; k <= 80000; ++k) valores.push_back(static_cast<float>(k) / 8.0f);
  for (int centavo = -100000; centavo <= 100000; ++centavo) {
    const float c = static_cast<float>(centavo) / 100.0f;
    // For each cent, takes the amount and the half cent above it, plus the adjacent float on
    // either side, where a rounding slip of one unit would show.
    valores.insert(valores.end(), {c, std::nextafter(c, 1e9f), std::nextafter(c, -1e9f), c + 0.005f,
                                   std::nextafter(c + 0.005f, 1e9f), std::nextafter(c + 0.005f, -1e9f)});
  }
  std::mt19937 azar(11);
  std::uniform_int_distribution<uint32_t> bits(0, 0xFFFFFFFF);
  for (int i = 0; i < 1000000; ++i) {
    // Random bit patterns spread over all exponents and both signs, which a uniform range of
    // values would not do. Infinities and NaNs are dropped because they have no two-decimal text.
    const float f = std::bit_cast<float>(bits(azar));
    if (std::isfinite(f)) valores.push_back(f);
  }
  for (const float v : valores) {
    // Comparing bits separates 0 from -0: -0.004 prints as -0.00 and reads back as negative zero,
    // and the arithmetic must keep that sign.
    ASSERT_EQ(std::bit_cast<uint32_t>(ImporteMostrado(v)), std::bit_cast<uint32_t>(porTexto(v))) << v;
  }
}

TEST(FormatoFecha, FormaDelArchivoYMedianoche) {
  EXPECT_EQ(TextoFechaArchivo(CrearFechaHora(2026, 12, 22, 17, 17, 25)), "#2026-12-22 17:17:25#");
  EXPECT_EQ(TextoFechaArchivo(CrearFechaHora(2026, 1, 2, 0, 0, 1)), "#2026-01-02 00:00:01#");
  // With the time at exactly midnight only the date is written; one second later, as above, the
  // full form returns.
  EXPECT_EQ(TextoFechaArchivo(CrearFechaHora(2026, 1, 2)), "#2026-01-02#");
  EXPECT_EQ(LeerFechaArchivo("#2026-01-02#"), CrearFechaHora(2026, 1, 2));
  EXPECT_EQ(LeerFechaArchivo("#2026-01-02 00:00:00#"), CrearFechaHora(2026, 1, 2));
  EXPECT_EQ(LeerFechaArchivo("#2024-02-29 23:59:59#"), CrearFechaHora(2024, 2, 29, 23, 59, 59));
  // Each text breaks one rule: missing hashes, a one-digit month, days or months that do not
  // exist, hour 24, minute 60, missing seconds, a T as separator, a letter in the year.
  for (const char* mala :
       {"2026-01-02", "#2026-1-02#", "#2025-02-29#", "#2026-13-01#", "#2026-04-31#", "#2026-01-02 24:00:00#",
        "#2026-01-02 10:60:00#", "#2026-01-02 10:00#", "#2026-01-02T10:00:00#", "#20a6-01-02#"}) {
    EXPECT_FALSE(LeerFechaArchivo(mala).has_value()) << mala;
  }
}

// The count follows dates and ignores elapsed time. It is signed, positive when the first argument
// falls on the earlier day: March 2 against March 1 gives -1.
TEST(FormatoFecha, DiasCalendarioCuentaMedianoches) {
  const FechaHora d = CrearFechaHora(2026, 3, 1, 0, 0, 5);
  EXPECT_EQ(DiasCalendario(CrearFechaHora(2026, 2, 28, 23, 59), d), 1);
  EXPECT_EQ(DiasCalendario(CrearFechaHora(2026, 3, 1, 23, 50), d), 0);
  EXPECT_EQ(DiasCalendario(CrearFechaHora(2026, 3, 2, 0, 0), d), -1);
  EXPECT_EQ(DiasCalendario(CrearFechaHora(2025, 3, 1), d), 365);
}

TEST(FormatoRegistro, LaLineaDelEjemplo) {
  // The session lasts 12 minutes 15 seconds but carries 12 minutes; at 0.0125 per minute that is
  // the 0.15 expected in the text.
  const RegistroSesion r{CrearFechaHora(2026, 12, 22, 17, 17, 25), CrearFechaHora(2026, 12, 22, 17, 29, 40), 12,
                         0.0125f * 12};
  EXPECT_EQ(TextoRegistro(r), "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15\r\n");
  // The start falls on midnight and loses its time, while the end keeps it, so the fields of a
  // line do not have a fixed width.
  const RegistroSesion medianoche{CrearFechaHora(2026, 12, 22), CrearFechaHora(2026, 12, 22, 0, 5), 5, 0.0625f};
  EXPECT_EQ(TextoRegistro(medianoche), "#2026-12-22#,#2026-12-22 00:05:00#,5,0.0625\r\n");
}

TEST(FormatoRegistro, LecturaDeLineas) {
  const RegistroSesion ejemplo{CrearFechaHora(2026, 12, 22, 17, 17, 25), CrearFechaHora(2026, 12, 22, 17, 29, 40), 12,
                               0.15f};
  EXPECT_EQ(LeerLineaRegistro("#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15"), ejemplo);
  EXPECT_EQ(LeerLineaRegistro("#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,.15"), ejemplo);
  // Blanks and tabs around fields are ignored, so a line need not match the writer's form exactly
  // to give the same record.
  EXPECT_EQ(LeerLineaRegistro("  #2026-12-22 17:17:25#, #2026-12-22 17:29:40#,\t12 , .15 "), ejemplo);
  EXPECT_EQ(LeerLineaRegistro("#2026-12-22#,#2026-12-22#,0,0.01")->Comienzo, CrearFechaHora(2026, 12, 22));
  // A wrong number of fields, a minute count that is not a whole number or overflows, and a date
  // that does not exist all refuse the line. So does a line cut off and joined to a complete one:
  // the good half is not rescued.
  for (const char* mala :
       {"#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12", "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15,7",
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
  // Mixes CRLF, bare LF and a last line with no ending. Blank lines are neither records nor
  // errors.
  const std::string texto =
      "#2026-12-20 10:00:00#,#2026-12-20 10:05:00#,5,0.0625\r\n"
      "\r\n"
      "basura\r\n"
      "#2026-12-21 10:00:00#,#2026-12-21 10:01:00#,1,.0125\n"
      "   \r\n"
      "#2026-13-21 10:00:00#,#2026-12-21 10:01:00#,1,.0125\r\n"
      "#2026-12-22 10:00:00#,#2026-12-22 10:12:00#,12,0.15";
  const LecturaRegistros l = LeerTextoRegistros(texto);
  // ASSERT stops the test here, before the indexing below could run past the end of a shorter
  // vector.
  ASSERT_EQ(l.registros.size(), 3u);
  EXPECT_EQ(l.registros[0].Minutos, 5);
  EXPECT_EQ(l.registros[1].Gasto, 0.0125f);
  EXPECT_EQ(l.registros[2].Comienzo, CrearFechaHora(2026, 12, 22, 10));
  EXPECT_EQ(l.lineasIlegibles, 2u);
  // Lines are numbered from 1 and blank ones count, so the junk after the empty second line is
  // number 3.
  EXPECT_EQ(l.primeraIlegible, 3u);
}

TEST(FormatoRegistro, MarcaUtf8AlPrincipioNoEstropeaLaPrimeraLinea) {
  // The mark stands before the first hash; if it were left in place, the first record would be
  // counted as unreadable.
  const LecturaRegistros l = LeerTextoRegistros("\xEF\xBB\xBF#2026-12-20 10:00:00#,#2026-12-20 10:05:00#,5,0.0625\r\n");
  EXPECT_EQ(l.registros.size(), 1u);
  EXPECT_EQ(l.lineasIlegibles, 0u);
}

}  // namespace

namespace {

// The reader converts decimals of up to 19 digits itself; it must give exactly what from_chars gives,
// also for the nine-digit costs the writer produces and for values that fall right between two floats.
TEST(FormatoNumero, ElAtajoDecimalDaLoMismoQueFromChars) {
  // Compares bit for bit with from_chars. An ASSERT inside the lambda leaves only the lambda, so
  // the calling loops carry on after a mismatch.
  const auto comparar = [](const std::string& texto) {
    float esperado = 0;
    const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), esperado);
    ASSERT_EQ(r.ec, std::errc{}) << texto;
    const auto leido = LeerDecimalArchivo(texto);
    ASSERT_TRUE(leido.has_value()) << texto;
    ASSERT_EQ(std::bit_cast<uint32_t>(*leido), std::bit_cast<uint32_t>(esperado)) << texto;
  };
  std::mt19937 azar(7);
  // Lengths run to 21 so that texts beyond the 19-digit limit are tried as well.
  std::uniform_int_distribution<int> largo(1, 21), cifra(0, 9), coma(0, 22);
  for (int caso = 0; caso < 300000; ++caso) {
    std::string texto;
    const int cifras = largo(azar);
    const int punto = coma(azar);
    for (int i = 0; i < cifras; ++i) {
      // With three digits, punto 0 gives .123 and punto 1 gives 1.23; a punto of 3 or more is
      // never reached and leaves a whole number.
      if (i == punto) texto.push_back('.');
      texto.push_back(static_cast<char>('0' + cifra(azar)));
    }
    comparar(texto);
  }
  // What the writer leaves: the shortest text of each cost, often eight or nine digits.
  for (const float precio : {0.0125f, 0.0118f, 0.0333f}) {
    for (int minutos = 0; minutos < 20000; ++minutos) {
      // Multiplying in double and narrowing once leaves a single rounding to float at the end.
      comparar(TextoDecimalArchivo(static_cast<float>(static_cast<double>(precio) * minutos)));
    }
  }
  // The upper bound is the bit pattern of the largest finite float, so this draws zero, subnormals
  // and positive normals, but no infinity or NaN.
  std::uniform_int_distribution<uint32_t> bits(0, 0x7F7FFFFF);
  for (int caso = 0; caso < 100000; ++caso) comparar(TextoDecimalArchivo(std::bit_cast<float>(bits(azar))));
  // Halfway between two floats, and just either side: from 2^24 on, odd integers are halfway.
  for (const char* texto : {"16777217", "16777217.0", "16777219", "33554434", "33554438", "16777217.00000001",
                            "16777216.99999999", "0.500000029802322387695312", "1.00000005960464477539"}) {
    // 16777217 lies midway between 16777216 and 16777218 and goes to the even 16777216, but
    // 16777217.00000001 must go up to 16777218.
    comparar(texto);
  }
  // The step of 2 keeps n odd, so all 10000 values are ties between neighbouring floats.
  for (uint32_t n = (1u << 24) + 1; n < (1u << 24) + 20001; n += 2) comparar(std::to_string(n));
  // Sixteen or seventeen digits next to a halfway point round to it in double, though the text
  // is on one side of it: only the full conversion gets those right.
  std::uniform_real_distribution<float> exponente(-3.0f, 7.0f);
  // Drawing the exponent spreads the values evenly over the magnitudes from 0.001 to ten million.
  for (int caso = 0; caso < 50000; ++caso) {
    const float f = std::pow(10.0f, exponente(azar));
    // The midpoint of two adjacent floats needs just one more bit than a float has, so the double
    // holds it exactly.
    const double medio = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 2 * f))) / 2;
    // Digits before the point: 123.4 gives 3, so 16 significant digits leave 13 decimals. For 0.05
    // it gives -1, and the 17 decimals make up for the leading zero.
    const int enteras = static_cast<int>(std::floor(std::log10(medio))) + 1;
    for (const int significativas : {16, 17}) {
      char texto[64];
      const auto r = std::to_chars(texto, texto + sizeof texto, medio, std::chars_format::fixed,
                                   std::max(0, significativas - enteras));
      // to_chars writes no terminating null, so the end of the text has to come from r.ptr.
      comparar(std::string(texto, r.ptr));
    }
  }
}

// The time of day is read eight characters at a time; every one of them must still be checked.
TEST(FormatoFecha, CadaHoraSeLeeYCadaLetraFueraDeLugarSeRechaza) {
  const FechaHora dia = CrearFechaHora(2026, 1, 2);
  // Running to 99 covers each two-digit value, so the refusal of hours from 24 and of minutes and
  // seconds from 60 is tested along with every valid time.
  for (int h = 0; h < 100; ++h) {
    for (int m = 0; m < 100; ++m) {
      for (int s = 0; s < 100; ++s) {
        char texto[] = "#2026-01-02 hh:mm:ss#";
        std::snprintf(texto + 12, 9, "%02d:%02d:%02d", h, m, s);
        // Restores the closing hash that the terminating null of snprintf has just overwritten.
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
      // Another digit in a place of a digit may still be a date; nothing else is.
      const bool cifraPorCifra = std::isdigit(static_cast<unsigned char>(valida[i])) && std::isdigit(c);
      if (!cifraPorCifra) {
        ASSERT_FALSE(leida.has_value()) << i << ": " << c;
      } else if (leida) {
        // A digit swap may give another real date, such as 3026-01-02, or an impossible one, such
        // as month 21. When it is accepted, writing it back must show the swapped digit.
        ASSERT_EQ(TextoFechaArchivo(*leida), texto) << i << ": " << c;
      }
    }
  }
}

// Days are counted with unsigned arithmetic for speed; they must match the calendar for every year.
TEST(FormatoFecha, LosDiasCoincidenConElCalendarioEnTodosLosAnios) {
  using namespace std::chrono;
  for (int anio = 0; anio <= 9999; ++anio) {
    for (unsigned mes = 0; mes <= 13; ++mes) {
      for (unsigned dia : {0u, 1u, 28u, 29u, 30u, 31u, 32u}) {
        char texto[32];
        std::snprintf(texto, sizeof texto, "#%04d-%02u-%02u#", anio, mes, dia);
        const year_month_day fecha{year{anio}, month{mes}, std::chrono::day{dia}};
        const auto leida = LeerFechaArchivo(texto);
        if (fecha.ok()) {
          // Besides the validity check, this fixes the zero point: a date must equal the chrono
          // day count since 1970-01-01.
          ASSERT_EQ(leida, FechaHora{local_days{fecha}.time_since_epoch()}) << texto;
        } else {
          ASSERT_FALSE(leida.has_value()) << texto;
        }
      }
    }
  }
}

// Lines in the writer's own form are read without looking for their end first; how a line ends
// must still decide as it does for any other line.
TEST(FormatoRegistro, ElFinalDeCadaLineaDecideComoEnCualquierOtra) {
  const std::string linea = "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15";
  struct Caso {
    std::string texto;
    std::size_t registros;
    std::size_t ilegibles;
  };
  // A single CR before the LF belongs to the line ending, but a second one spoils the line. The
  // null case passes an explicit length because the string would otherwise end at the null. The
  // first 44 characters of linea reach just past the second comma, so those cases replace the
  // minutes: 1234567890 fits, while 2147483648 is 2^31 and is refused.
  for (const Caso& caso : std::vector<Caso>{
           {linea, 1, 0},
           {linea + "\r", 1, 0},
           {linea + "\n", 1, 0},
           {linea + "\r\n" + linea, 2, 0},
           {linea + "\r\r\n" + linea, 1, 1},
           {linea + " \r\n" + linea, 2, 0},
           {linea + "\t\n", 1, 0},
           {linea + "x\r\n" + linea, 1, 1},
           {linea + ",7\r\n", 0, 1},
           {linea + "5\r\n", 1, 0},
           {linea + "e1\r\n", 1, 0},
           {linea + "e\r\n", 0, 1},
           {linea + std::string("\0\r\n", 3), 0, 1},
           {"#2026-12-22#,#2026-12-22 00:12:00#,12,0.15\r\n" + linea, 2, 0},
           {linea.substr(0, 44) + "1234567890,0.15\r\n", 1, 0},
           {linea.substr(0, 44) + "2147483648,0.15\r\n", 0, 1},
           {linea.substr(0, 44) + "123456789,0.15\r\n", 1, 0},
           {linea.substr(0, 44) + ",0.15\r\n", 0, 1},
       }) {
    const LecturaRegistros l = LeerTextoRegistros(caso.texto);
    EXPECT_EQ(l.registros.size(), caso.registros) << caso.texto;
    EXPECT_EQ(l.lineasIlegibles, caso.ilegibles) << caso.texto;
  }
  // The counts alone would not notice a reader that stopped at 0.15; the value shows that the
  // extra digit, and the exponent below, were really used.
  EXPECT_EQ(LeerTextoRegistros(linea + "5\r\n").registros.at(0).Gasto, 0.155f);
  EXPECT_EQ(LeerTextoRegistros(linea + "e1\r\n").registros.at(0).Gasto, 1.5f);
}

}  // namespace
