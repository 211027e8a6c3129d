// SPDX-License-Identifier: GPL-3.0-or-later
// El texto de net.cfg: la línea que se escribe y lo que el lector acepta.
#include "tarifa.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "estado.h"
#include "fakes.h"
#include "textos.h"

namespace {

// The line takes no regional setting, so it has a decimal point and ends in CRLF. Each price is
// written with the few digits that identify the float: 0.0125f gives "0.0125", not the longer
// expansion of its binary value.
TEST(FormatoTarifa, LineaDeLosPreciosPredeterminados) {
  EXPECT_EQ(TextoTarifa({0.0125f, 0.0118f}), "0.0125,0.0118\r\n");
}

// An empty esperada means the whole text must be rejected: one bad field, as in "abc,0.01", gives
// no tariff at all rather than half of one.
struct CasoTarifa {
  const char* texto;
  std::optional<Tarifa> esperada;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the struct. Without it a failure would print the raw bytes of the case.
void PrintTo(const CasoTarifa& c, std::ostream* os) { *os << '"' << c.texto << '"'; }

class LecturaTarifa : public ::testing::TestWithParam<CasoTarifa> {};

TEST_P(LecturaTarifa, Campos) {
  const auto& caso = GetParam();
  const auto leida = LeerTextoTarifa(caso.texto);
  // Must be an ASSERT: if only the reading had a value, the comparisons below would dereference an
  // empty esperada.
  ASSERT_EQ(leida.has_value(), caso.esperada.has_value()) << caso.texto;
  if (leida) {
    // Exact float equality on purpose: the text must give the same float as the compiler gives for
    // the literal, with no rounding step in between.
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
                      CasoTarifa{"1e39,0.01\r\n", std::nullopt},
                      // Con estos el costo de una conexión larga no sería finito.
                      CasoTarifa{"3.4e38,0.01\r\n", std::nullopt},
                      CasoTarifa{"0.01,340282350000000000000000000000000000000\r\n", std::nullopt},
                      CasoTarifa{"1.6e29,0.01\r\n", std::nullopt},
                      CasoTarifa{"-1.6e29,0.01\r\n", std::nullopt},
                      CasoTarifa{"1.5e29,0.01\r\n", Tarifa{1.5e29f, 0.01f}},
                      CasoTarifa{"-0.5,0.01\r\n", Tarifa{-0.5f, 0.01f}}));
// clang-format on

TEST(PrecioCalculable, ElCostoDeLaConexionMasLargaQueCuentaElMedidorEsFinito) {
  // The longest count is 2147483647 minutes, and FLT_MAX divided by that is about 1.58e29. That is
  // why the cases above accept 1.5e29 and reject 1.6e29.
  constexpr double kMinutos = std::numeric_limits<int32_t>::max();
  // Narrowing the quotient to float may round it up past the real limit, so the product is checked
  // again in double and the value steps down one float if it overflows.
  const float limite = static_cast<float>(double{FLT_MAX} / kMinutos);
  // El mayor float aceptado y el siguiente.
  const float aceptado =
      static_cast<double>(limite) * kMinutos <= double{FLT_MAX} ? limite : std::nextafter(limite, 0.f);
  // The adjacent float upwards, so the bound is pinned to a single representable step.
  const float rechazado = std::nextafter(aceptado, FLT_MAX);
  EXPECT_TRUE(PrecioCalculable(aceptado));
  // The product is computed in double, where it cannot overflow, and then narrowed to float, which
  // is where an excessive cost would turn infinite.
  EXPECT_TRUE(std::isfinite(static_cast<float>(static_cast<double>(aceptado) * kMinutos)));
  EXPECT_FALSE(PrecioCalculable(rechazado));
  // The limit applies to the magnitude; a negative price is not refused for its sign, as -0.5f
  // below shows.
  EXPECT_FALSE(PrecioCalculable(-rechazado));
  for (const float precio : {0.0f, 0.0125f, 1e6f, -0.5f}) EXPECT_TRUE(PrecioCalculable(precio)) << precio;
  // The first two are finite and still refused, since it is the cost that must fit. NaN is false
  // in every ordered comparison, so a check that only asked whether the price exceeds the limit
  // would let it through.
  for (const float precio :
       {FLT_MAX, 3.4e38f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_FALSE(PrecioCalculable(precio)) << precio;
  }
}

class PedirPreciosTest : public ::testing::Test {
 protected:
  Entorno e;
};

TEST_F(PedirPreciosTest, ProponeLosPreciosDadosEnLaFormaDelUsuario) {
  RegionalConPunto conPunto;
  // Same fakes as e.puertos except for the regional settings, so both rounds record their
  // questions in e.dialogos.
  Puertos conPuntoPuertos{e.marcado, e.temporizador, e.dialogos, e.reloj, conPunto, e.disco, e.programa};
  for (Puertos* puertos : {&e.puertos, &conPuntoPuertos}) {
    // The questions of the previous round are still recorded; without clearing them the second
    // round would count four.
    e.dialogos.preguntas.clear();
    e.dialogos.respuestas = {std::string(puertos == &e.puertos ? "0,03" : "0.03"), std::string("1250")};
    const RespuestaPrecios r = PedirPrecios(*puertos, Tarifa{0.02f, 1250.5f}, AlCancelar::Parar);
    EXPECT_EQ(r.fin, RespuestaPrecios::Fin::Respondidas);
    EXPECT_EQ(r.tarifa.sngPrecioAlta, 0.03f);
    EXPECT_EQ(r.tarifa.sngPrecioBaja, 1250.0f);
    ASSERT_EQ(e.dialogos.preguntas.size(), 2u);
    const bool coma = puertos == &e.puertos;
    // The proposed text uses the user's decimal sign but no thousands separator: 1250.5f is
    // offered as "1250,5", not "1.250,5".
    EXPECT_EQ(e.dialogos.preguntas[0].predeterminado, coma ? "0,02" : "0.02");
    EXPECT_EQ(e.dialogos.preguntas[1].predeterminado, coma ? "1250,5" : "1250.5");
  }
  // Asking has no side effects: nothing is written to disk, and saving is left to the caller.
  EXPECT_TRUE(e.disco.archivos.empty());
  EXPECT_TRUE(e.dialogos.mensajes.empty());
}

TEST_F(PedirPreciosTest, CancelarDetieneLasPreguntasOSigueConLaOtraSegunSePida) {
  // An empty answer stands for cancelling that question. With Parar the second answer is never
  // requested.
  e.dialogos.respuestas = {std::nullopt, std::string("0,5")};
  RespuestaPrecios r = PedirPrecios(e.puertos, Tarifa{0.02f, 0.01f}, AlCancelar::Parar);
  EXPECT_EQ(r.fin, RespuestaPrecios::Fin::Cancelada);
  EXPECT_EQ(e.dialogos.preguntas.size(), 1u);

  e.dialogos.preguntas.clear();
  e.dialogos.respuestas = {std::nullopt, std::string("0,5")};
  r = PedirPrecios(e.puertos, Tarifa{0.02f, 0.01f}, AlCancelar::PreguntarLaOtra);
  EXPECT_EQ(r.fin, RespuestaPrecios::Fin::Cancelada);
  EXPECT_EQ(e.dialogos.preguntas.size(), 2u);
  // The cancelled price comes back as zero, not as the proposed 0.02, and the later valid answer
  // does not turn the result into Respondidas. Callers have to look at fin before using the
  // prices.
  EXPECT_EQ(r.tarifa.sngPrecioAlta, 0.0f);
  EXPECT_EQ(r.tarifa.sngPrecioBaja, 0.5f);

  e.dialogos.preguntas.clear();
  e.dialogos.respuestas = {std::string("0,5"), std::nullopt};
  r = PedirPrecios(e.puertos, Tarifa{0.02f, 0.01f}, AlCancelar::Parar);
  EXPECT_EQ(r.fin, RespuestaPrecios::Fin::Cancelada);
  EXPECT_EQ(e.dialogos.preguntas.size(), 2u);
}

TEST_F(PedirPreciosTest, UnPedidoDeTerminarCortaLasPreguntas) {
  e.dialogos.respuestas = {std::string("0,5"), std::string("0,4")};
  e.dialogos.programa = &e.programa;
  // Counted from zero: the request to end arrives during the first question. It prevails over the
  // valid answer given there and over PreguntarLaOtra.
  e.dialogos.terminarEnCuadro = 0;
  const RespuestaPrecios r = PedirPrecios(e.puertos, Tarifa{0.02f, 0.01f}, AlCancelar::PreguntarLaOtra);
  EXPECT_EQ(r.fin, RespuestaPrecios::Fin::Terminar);
  EXPECT_EQ(e.dialogos.preguntas.size(), 1u);
  // Ya pedido antes de empezar: no se pregunta nada.
  e.dialogos.preguntas.clear();
  // The request stays set in e.programa from the previous call, so this one returns before its
  // first question.
  EXPECT_EQ(PedirPrecios(e.puertos, Tarifa{0.02f, 0.01f}, AlCancelar::Parar).fin, RespuestaPrecios::Fin::Terminar);
  EXPECT_TRUE(e.dialogos.preguntas.empty());
}

// "Cambiar precios…" con los archivos en memoria: net.cfg tenía 0.02 y 0.01.
class CambiarPreciosTest : public ::testing::Test {
 protected:
  Entorno e;
  EstadoSesion estado;
  VistaGrabada vista;
  const std::string cfg = "/prog/net.cfg";
  const std::string antes = "0.02,0.01\r\n";

  // Memory and file start out with the same prices, so SinCambios can check both against fixed
  // values.
  CambiarPreciosTest() {
    estado.strRutaConfig = cfg;
    estado.tarifa = {0.02f, 0.01f};
    e.disco.archivos[cfg] = antes;
  }
  void Cambiar() { CambiarPrecios(estado, vista, e.puertos); }
  // Unchanged means three things at once: prices in memory, file text and no call to the view.
  // Using at() makes a deleted file throw, where operator[] would not compile in a const method.
  bool SinCambios() const {
    return estado.tarifa.sngPrecioAlta == 0.02f && estado.tarifa.sngPrecioBaja == 0.01f &&
           e.disco.archivos.at(cfg) == antes && vista.llamadas.empty();
  }
};

TEST_F(CambiarPreciosTest, PreguntaConLosPreciosDeAhoraYGuardaLosNuevos) {
  e.dialogos.respuestas = {std::string("0,0175"), std::string("0,015")};
  Cambiar();
  ASSERT_EQ(e.dialogos.preguntas.size(), 2u);
  EXPECT_EQ(e.dialogos.preguntas[0].pregunta, textos::kPreguntaAlta);
  EXPECT_EQ(e.dialogos.preguntas[0].titulo, "Configurando");
  EXPECT_EQ(e.dialogos.preguntas[0].predeterminado, "0,02");
  EXPECT_EQ(e.dialogos.preguntas[1].pregunta, textos::kPreguntaBaja);
  EXPECT_EQ(e.dialogos.preguntas[1].predeterminado, "0,01");
  EXPECT_EQ(estado.tarifa.sngPrecioAlta, 0.0175f);
  EXPECT_EQ(estado.tarifa.sngPrecioBaja, 0.015f);
  // Typed with a comma, stored with a point: "0,0175" becomes 0.0175 in the file.
  EXPECT_EQ(e.disco.archivos[cfg], "0.0175,0.015\r\n");
  // Comparing the whole list also proves that the view received exactly one call.
  EXPECT_EQ(vista.llamadas, std::vector<std::string>{"HabilitarConectar"});
  EXPECT_TRUE(e.dialogos.mensajes.empty());
}

TEST_F(CambiarPreciosTest, UnaRespuestaQueNoEsPrecioSeVuelveAPreguntarComoAlArrancar) {
  e.dialogos.respuestas = {std::string("barato"), std::string("0,03"), std::string("-1"), std::string("0,02")};
  Cambiar();
  // "barato" is asked again and "0,03" settles the high price; "-1" is asked again and "0,02"
  // settles the low one. Questions 1 and 3 are therefore the repeats, and carry the reason for the
  // refusal.
  ASSERT_EQ(e.dialogos.preguntas.size(), 4u);
  EXPECT_EQ(e.dialogos.preguntas[1].predeterminado, "barato");
  EXPECT_NE(e.dialogos.preguntas[1].pregunta.find("no es un número"), std::string::npos);
  EXPECT_NE(e.dialogos.preguntas[3].pregunta.find("negativo"), std::string::npos);
  EXPECT_EQ(e.disco.archivos[cfg], "0.03,0.02\r\n");
}

TEST_F(CambiarPreciosTest, CancelarCualquieraDejaTodoComoEstaba) {
  for (const std::size_t cancelada : {0u, 1u}) {
    e.dialogos.preguntas.clear();
    e.dialogos.respuestas = {std::string("0,5"), std::string("0,4")};
    // The index picks which question is cancelled; cancelling question 0 leaves one asked and
    // cancelling question 1 leaves two. The first answer must not be kept when the second is
    // cancelled.
    e.dialogos.respuestas[cancelada] = std::nullopt;
    Cambiar();
    EXPECT_EQ(e.dialogos.preguntas.size(), cancelada + 1);
    EXPECT_TRUE(SinCambios()) << cancelada;
    EXPECT_TRUE(e.dialogos.mensajes.empty());
  }
}

TEST_F(CambiarPreciosTest, UnPrecioEnCeroApagaConectarComoAlArrancarYNoSeGuarda) {
  for (const auto& [alta, baja] : {std::pair{"0", "0,01"}, std::pair{"0,02", "0"}}) {
    vista.llamadas.clear();
    e.dialogos.mensajes.clear();
    // The previous pass left the entered zero in memory, so the starting prices are restored for
    // each pair.
    estado.tarifa = {0.02f, 0.01f};
    e.dialogos.respuestas = {std::string(alta), std::string(baja)};
    Cambiar();
    ASSERT_EQ(e.dialogos.mensajes.size(), 1u);
    EXPECT_EQ(e.dialogos.mensajes[0].texto, textos::kSinPrecios);
    EXPECT_EQ(e.dialogos.mensajes[0].icono, Icono::Ninguno);
    EXPECT_EQ(e.dialogos.mensajes[0].titulo, "Cronotasa");
    EXPECT_EQ(vista.llamadas, std::vector<std::string>{"DeshabilitarConectar"});
    // Memory and file differ from here on: the zero is kept in estado, while net.cfg still has the
    // last usable prices.
    EXPECT_EQ(e.disco.archivos[cfg], antes);
    // Como al arrancar, los precios quedan como se ingresaron.
    EXPECT_EQ(estado.tarifa.sngPrecioAlta, alta == std::string("0") ? 0.0f : 0.02f);
  }
  // Después, precios válidos lo vuelven a encender.
  vista.llamadas.clear();
  e.dialogos.respuestas = {std::string("0,02"), std::string("0,01")};
  Cambiar();
  EXPECT_EQ(vista.llamadas, std::vector<std::string>{"HabilitarConectar"});
  EXPECT_EQ(e.disco.archivos[cfg], "0.02,0.01\r\n");
}

TEST_F(CambiarPreciosTest, SiNoSePuedenGuardarSiguenLosPreciosYElArchivoDeAntes) {
  // The fake disk fails writes to this path with this text, which must reach the user inside the
  // message.
  e.disco.fallaEscribir[cfg] = "no queda espacio en el disco";
  e.dialogos.respuestas = {std::string("0,05"), std::string("0,04")};
  Cambiar();
  // New prices take effect only once the file is written, so a failed write leaves memory, file
  // and view as they were.
  EXPECT_TRUE(SinCambios());
  ASSERT_EQ(e.dialogos.mensajes.size(), 1u);
  EXPECT_EQ(e.dialogos.mensajes[0].texto,
            "No se pudo guardar la tarifa en /prog/net.cfg: no queda espacio en el disco. "
            "Siguen valiendo los precios anteriores.");
  EXPECT_EQ(e.dialogos.mensajes[0].icono, Icono::Exclamacion);
}

TEST_F(CambiarPreciosTest, ConectadoNoSePregunta) {
  // An active timer is what counts as being connected, and it is checked before any question.
  e.temporizador.activo = true;
  e.dialogos.respuestas = {std::string("0,05"), std::string("0,04")};
  Cambiar();
  EXPECT_TRUE(e.dialogos.preguntas.empty());
  EXPECT_TRUE(SinCambios());
}

TEST_F(CambiarPreciosTest, UnPedidoDeTerminarNoCambiaNada) {
  e.dialogos.respuestas = {std::string("0,05"), std::string("0,04")};
  e.dialogos.programa = &e.programa;
  // The request arrives during the second question, when both answers are already available; they
  // are still discarded, and without any message.
  e.dialogos.terminarEnCuadro = 1;
  Cambiar();
  EXPECT_EQ(e.dialogos.preguntas.size(), 2u);
  EXPECT_TRUE(SinCambios());
  EXPECT_TRUE(e.dialogos.mensajes.empty());
}

TEST(LeerPrecioRespondido, CeroConSignoEsCeroSinSigno) {
  RegionalArgentina regional;
  const auto leido = LeerPrecioRespondido(regional, "-0");
  // std::get throws if the variant holds the other alternative, so the test stops here first.
  ASSERT_TRUE(std::holds_alternative<float>(leido));
  // -0.0f == 0.0f is true, so only signbit can tell them apart. Unlike "-1", the text "-0" is
  // accepted as a price.
  EXPECT_FALSE(std::signbit(std::get<float>(leido)));
  EXPECT_EQ(std::get<float>(LeerPrecioRespondido(regional, " 0,0125\t")), 0.0125f);
}

}  // namespace
