// SPDX-License-Identifier: GPL-3.0-or-later
#include "arranque.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "directorio_temporal.h"
#include "estado.h"
#include "fakes.h"
#include "tarifa.h"
#include "textos.h"

namespace {

bool Llamo(const VistaGrabada& v, const std::string& llamada) {
  return std::find(v.llamadas.begin(), v.llamadas.end(), llamada) != v.llamadas.end();
}

class Arranque : public ::testing::Test {
 protected:
  Entorno e;
  EstadoSesion estado;
  VistaGrabada vista;
  // Built with EnCarpeta so that these strings match the paths the program computes; the fake disk
  // is indexed by the exact path text.
  const std::string cfg = EnCarpeta("/prog", "net.cfg");
  const std::string log = EnCarpeta("/prog", "activity.log");

  // The leading :: reaches the free function. Inside the fixture the member of the same name hides
  // it, so an unqualified call would not find it.
  void Arrancar() { ::Arrancar(estado, vista, e.puertos, Directorios{"/prog", ""}); }
};

TEST(Rutas, SeUnenSinNormalizar) {
  // The drive root already ends in a backslash and the join still adds its own, so two appear in
  // the result. A join that tidied the path would break this expectation.
  EXPECT_EQ(UnirRuta("C:\\", "net.cfg", '\\'), "C:\\\\net.cfg");
  EXPECT_EQ(UnirRuta("C:\\", "activity.log", '\\'), "C:\\\\activity.log");
  EXPECT_EQ(UnirRuta("C:\\Archivos de programa\\Cronotasa", "net.cfg", '\\'),
            "C:\\Archivos de programa\\Cronotasa\\net.cfg");
  EXPECT_EQ(UnirRuta("/", "net.cfg", '/'), "//net.cfg");
}

TEST_F(Arranque, PrimeraVezConLosPreciosPropuestos) {
  // Answers are consumed in order: the high price first, then the low one. They carry a decimal
  // comma because the default regional settings of Entorno use it.
  e.dialogos.respuestas = {"0,0125", "0,0118"};
  Arrancar();
  EXPECT_EQ(estado.strRutaConfig, cfg);
  EXPECT_EQ(estado.strRutaRegistro, log);
  // ASSERT stops the test here if a question is missing; the indexing below would otherwise read
  // past the end of the vector.
  ASSERT_EQ(e.dialogos.preguntas.size(), 2u);
  EXPECT_EQ(e.dialogos.preguntas[0].pregunta, textos::kPreguntaAlta);
  EXPECT_EQ(e.dialogos.preguntas[0].titulo, "Configurando");
  EXPECT_EQ(e.dialogos.preguntas[0].predeterminado, "0,0125");
  EXPECT_EQ(e.dialogos.preguntas[1].pregunta, textos::kPreguntaBaja);
  EXPECT_EQ(e.dialogos.preguntas[1].predeterminado, "0,0118");
  // Compared for exact equality, so the text 0,0125 has to end up as the same float as the literal
  // 0.0125f.
  EXPECT_EQ(estado.tarifa.sngPrecioAlta, 0.0125f);
  EXPECT_EQ(estado.tarifa.sngPrecioBaja, 0.0118f);
  // In the file the comma separates the two prices and the decimals use a point, whatever the user
  // typed: "0,0125" and "0,0118" become 0.0125,0.0118.
  EXPECT_EQ(e.disco.archivos[cfg], "0.0125,0.0118\r\n");
  EXPECT_TRUE(e.dialogos.mensajes.empty());
  // Sin activity.log el informe queda apagado; luego se centra y aparece el icono, en ese orden.
  EXPECT_EQ(vista.llamadas, (std::vector<std::string>{"DeshabilitarInforme", "CentrarEnPantalla", "ColocarIcono"}));
}

struct CasoNegativa {
  // nullopt stands for a cancelled question, which is different from an answer that contains text.
  std::optional<std::string> alta, baja;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the same namespace
// as the type. It gives failing cases a readable name.
void PrintTo(const CasoNegativa& c, std::ostream* os) {
  *os << (c.alta ? *c.alta : "(cancelar)") << " / " << (c.baja ? *c.baja : "(cancelar)");
}

// Joins the fixture with the parameter. GoogleTest builds a new object for each case, so the state
// and the fakes start fresh.
class NegativaDePrecios : public Arranque, public ::testing::WithParamInterface<CasoNegativa> {};

TEST_P(NegativaDePrecios, SiempreSePreguntanAmbosYNoSeEscribeNada) {
  e.dialogos.respuestas = {GetParam().alta, GetParam().baja};
  // The entry makes activity.log exist, which keeps DeshabilitarInforme out of the exact call list
  // checked at the end.
  e.disco.archivos[log] = "";
  Arrancar();
  // A zero or a cancel in the first question does not skip the second one.
  EXPECT_EQ(e.dialogos.preguntas.size(), 2u);
  ASSERT_EQ(e.dialogos.mensajes.size(), 1u);
  EXPECT_EQ(e.dialogos.mensajes[0].texto, textos::kSinPrecios);
  EXPECT_EQ(e.dialogos.mensajes[0].icono, Icono::Ninguno);
  EXPECT_EQ(e.dialogos.mensajes[0].botones, Botones::Aceptar);
  EXPECT_EQ(e.dialogos.mensajes[0].titulo, "Cronotasa");
  // Uses count because operator[] would insert the missing key and so create the file the test
  // wants absent.
  EXPECT_EQ(e.disco.archivos.count(cfg), 0u);
  EXPECT_EQ(vista.llamadas, (std::vector<std::string>{"DeshabilitarConectar", "CentrarEnPantalla", "ColocarIcono"}));
}

// "-0" belongs here and not among the rejected answers: it equals zero, so it counts as declining
// the price, whereas "-1e-400" in the next suite is refused as negative.
INSTANTIATE_TEST_SUITE_P(Respuestas, NegativaDePrecios,
                         ::testing::Values(CasoNegativa{"0", "0,0118"}, CasoNegativa{"0,0125", "0"},
                                           CasoNegativa{"0", "0"}, CasoNegativa{std::nullopt, "0,0118"},
                                           CasoNegativa{"0,0125", std::nullopt}, CasoNegativa{"-0", "1"}));

// A declined price is not replaced by the proposed one: the zero stays in the state next to the
// valid 0.5.
TEST_F(Arranque, LosPreciosNegadosQuedanComoSeIngresaron) {
  e.dialogos.respuestas = {"0", "0,5"};
  Arrancar();
  EXPECT_EQ(estado.tarifa.sngPrecioAlta, 0.0f);
  EXPECT_EQ(estado.tarifa.sngPrecioBaja, 0.5f);
}

TEST_F(Arranque, ConPuntoDecimalSeProponenLosPreciosConPuntoYAceptarlosBasta) {
  // Como en C.UTF-8, la configuración de una instalación nueva, o en en_US.
  RegionalConPunto conPunto;
  // A separate set of ports swaps in the regional settings with a decimal point. The other ports
  // are those of e, so its dialogs and disk still show what happened.
  Puertos puertos{e.marcado, e.temporizador, e.dialogos, e.reloj, conPunto, e.disco, e.programa};
  e.dialogos.respuestas = {"0.0125", "0.0118"};
  ::Arrancar(estado, vista, puertos, Directorios{"/prog", ""});
  ASSERT_EQ(e.dialogos.preguntas.size(), 2u);
  // The proposal follows the regional settings. If it were shown with a comma here, accepting it
  // unchanged would be rejected as a badly written price.
  EXPECT_EQ(e.dialogos.preguntas[0].predeterminado, "0.0125");
  EXPECT_EQ(e.dialogos.preguntas[1].predeterminado, "0.0118");
  EXPECT_EQ(e.disco.archivos[cfg], "0.0125,0.0118\r\n");
  EXPECT_TRUE(e.dialogos.mensajes.empty());
}

struct CasoRechazo {
  bool conPunto;  // punto decimal (C, en_US) en vez de coma (es_AR)
  // The first answer given to the high-price question, which must be refused.
  const char* respuesta;
  const char* motivo;
  // Usually the refused text itself, so the user can correct it; for blank answers it is the
  // original proposal.
  const char* propuestaSiguiente;  // lo que trae la pregunta repetida
};

// Shows the decimal sign as well as the answer, because the same text can be valid under one
// setting and refused under the other.
void PrintTo(const CasoRechazo& c, std::ostream* os) {
  *os << (c.conPunto ? "punto" : "coma") << " «" << c.respuesta << "»";
}

// The expected messages are written out in full instead of being built by the program's own code,
// so a change of wording or of the example price makes the test fail.
const char* const kComa = "El precio se escribe con coma decimal y sin separador de miles, por ejemplo 0,0125.";
const char* const kPunto = "El precio se escribe con punto decimal y sin separador de miles, por ejemplo 0.0125.";
const char* const kNoNumeroComa = "Lo que escribió no es un número. Escriba el precio con cifras, por ejemplo 0,0125.";
const char* const kNegativoComa = "El precio no puede ser negativo. Escriba cero o más, por ejemplo 0,0125.";
const char* const kEnormeComa =
    "El precio es demasiado grande: no se podría calcular el costo de una conexión larga. Escriba uno menor, por "
    "ejemplo 0,0125.";
const char* const kDiminutoComa =
    "El precio es demasiado chico: se guardaría como cero. Escriba uno mayor, por ejemplo 0,0125.";
const char* const kEnormePunto =
    "El precio es demasiado grande: no se podría calcular el costo de una conexión larga. Escriba uno menor, por "
    "ejemplo 0.0125.";

class RespuestaRechazada : public Arranque, public ::testing::WithParamInterface<CasoRechazo> {};

TEST_P(RespuestaRechazada, SeVuelveAPreguntarDiciendoPorQue) {
  const CasoRechazo& caso = GetParam();
  RegionalConPunto conPunto;
  // The cast gives both branches the type Regional&, so the reference binds to the chosen object
  // itself.
  Regional& regional = caso.conPunto ? static_cast<Regional&>(conPunto) : e.regional;
  Puertos puertos{e.marcado, e.temporizador, e.dialogos, e.reloj, regional, e.disco, e.programa};
  // One refused answer followed by two good ones. With "doce", "0,02", "0,01" the high price is
  // asked twice and the low price once, which makes the three questions expected below.
  e.dialogos.respuestas = {caso.respuesta, caso.conPunto ? "0.02" : "0,02", caso.conPunto ? "0.01" : "0,01"};
  ::Arrancar(estado, vista, puertos, Directorios{"/prog", ""});

  ASSERT_EQ(e.dialogos.preguntas.size(), 3u);
  EXPECT_EQ(e.dialogos.preguntas[0].pregunta, textos::kPreguntaAlta);
  // El porqué primero; después, la pregunta de siempre, tal cual.
  EXPECT_EQ(e.dialogos.preguntas[1].pregunta, std::string(caso.motivo) + "\n\n" + textos::kPreguntaAlta);
  EXPECT_EQ(e.dialogos.preguntas[1].titulo, "Configurando");
  EXPECT_EQ(e.dialogos.preguntas[1].predeterminado, caso.propuestaSiguiente);
  // La otra pregunta empieza limpia.
  EXPECT_EQ(e.dialogos.preguntas[2].pregunta, textos::kPreguntaBaja);
  // The refused answer leaves no trace in the file, which holds the prices from the second and
  // third answers.
  EXPECT_EQ(e.disco.archivos[cfg], "0.02,0.01\r\n");
  EXPECT_TRUE(e.dialogos.mensajes.empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Respuestas, RespuestaRechazada,
    ::testing::Values(
        CasoRechazo{false, "doce", kNoNumeroComa, "doce"},
        CasoRechazo{false, "0,01 pesos", kNoNumeroComa, "0,01 pesos"},
        CasoRechazo{false, "-1", kNegativoComa, "-1"},
        CasoRechazo{false, "-0,5", kNegativoComa, "-0,5"},
        // Vacía: vuelve la propuesta, no una caja vacía.
        CasoRechazo{false, "", "No escribió ningún precio. Escríbalo con cifras, por ejemplo 0,0125.", "0,0125"},
        CasoRechazo{false, "  ", "No escribió ningún precio. Escríbalo con cifras, por ejemplo 0,0125.", "0,0125"},
        // Un punto aquí no es de miles ni decimal: «0.012» no se toma por 12.
        CasoRechazo{false, "0.012", kComa, "0.012"},
        CasoRechazo{false, "1.250", kComa, "1.250"},
        CasoRechazo{false, "1.234,5", kComa, "1.234,5"},
        CasoRechazo{false, "3,4e38", kEnormeComa, "3,4e38"},
        CasoRechazo{false, "1e39", kEnormeComa, "1e39"},
        // Es un número, pero ni un double lo distingue del cero; o un float no: se guardaría como cero.
        CasoRechazo{false, "1e-400", kDiminutoComa, "1e-400"},
        CasoRechazo{false, "1e-50", kDiminutoComa, "1e-50"},
        CasoRechazo{false, "-1e-400", kNegativoComa, "-1e-400"},
        CasoRechazo{true, "0,0125", kPunto, "0,0125"},
        CasoRechazo{true, "1,234", kPunto, "1,234"},
        CasoRechazo{true, "3.4e38", kEnormePunto, "3.4e38"},
        CasoRechazo{true, "", "No escribió ningún precio. Escríbalo con cifras, por ejemplo 0.0125.", "0.0125"}));
// clang-format on

struct CasoFin {
  // A null pointer means the file is absent; any text means it exists with that content.
  const char* netCfg;  // nullptr: no hay
  std::vector<std::optional<std::string>> respuestas;
  // Counts from zero across questions and notices together. With a damaged net.cfg the notice is
  // 0, the high price 1 and the low price 2.
  int cuadro;  // el que está abierto cuando llega el pedido de terminar
  // Number of questions opened up to and including the box in which the request to end arrives.
  std::size_t preguntas;
  std::size_t mensajes;
};

void PrintTo(const CasoFin& c, std::ostream* os) {
  *os << (c.netCfg ? "net.cfg dañado" : "sin net.cfg") << ", cuadro " << c.cuadro;
}

// Takes the paths and fakes from Arranque; what varies is the initial net.cfg, the answers and the
// box that gets interrupted.
class TerminarEnElArranque : public Arranque, public ::testing::WithParamInterface<CasoFin> {};

TEST_P(TerminarEnElArranque, NoSigueNiGuardaNada) {
  const CasoFin& caso = GetParam();
  if (caso.netCfg) e.disco.archivos[cfg] = caso.netCfg;
  e.dialogos.respuestas.assign(caso.respuestas.begin(), caso.respuestas.end());
  // The dialogs need the program so that the request to end can arrive while a box is open; the
  // next line picks that box.
  e.dialogos.programa = &e.programa;
  e.dialogos.terminarEnCuadro = caso.cuadro;
  Arrancar();
  // Exact counts prove that no further box opens after the request. For {"abc", ...} interrupted
  // at box 1, the first question and its repetition give two.
  EXPECT_EQ(e.dialogos.preguntas.size(), caso.preguntas);
  EXPECT_EQ(e.dialogos.mensajes.size(), caso.mensajes);
  // Nada escrito: net.cfg queda como estaba, o sin crear.
  if (caso.netCfg) {
    // Matters most when the low-price question is interrupted: both answers are valid by then, yet
    // the damaged file must not be replaced.
    EXPECT_EQ(e.disco.archivos[cfg], caso.netCfg);
  } else {
    EXPECT_EQ(e.disco.archivos.count(cfg), 0u);
  }
  // La ventana no se prepara para mostrarse.
  EXPECT_FALSE(Llamo(vista, "CentrarEnPantalla"));
  // Start-up has to stop before the icon is placed, or a program that is ending would still show
  // itself.
  EXPECT_FALSE(Llamo(vista, "ColocarIcono"));
}

INSTANTIATE_TEST_SUITE_P(
    Cuadros, TerminarEnElArranque,
    ::testing::Values(CasoFin{nullptr, {"0,0125", "0,0118"}, 0, 1, 0},         // la pregunta de hora alta
                      CasoFin{nullptr, {"0,0125", "0,0118"}, 1, 2, 0},         // la de hora baja
                      CasoFin{nullptr, {"abc", "0,0125", "0,0118"}, 1, 2, 0},  // la repetida
                      CasoFin{"basura\r\n", {"0,0125", "0,0118"}, 0, 0, 1},    // el aviso de net.cfg dañado
                      CasoFin{"basura\r\n", {"0,0125", "0,0118"}, 2, 2, 1}));  // la de hora baja, tras el aviso

TEST_F(Arranque, TerminarEnElAvisoDePreciosEnCeroNoMuestraLaVentana) {
  e.dialogos.respuestas = {"0", "0"};
  e.dialogos.programa = &e.programa;
  // Boxes 0 and 1 are the two price questions, so box 2 is the notice that follows the two zeros.
  e.dialogos.terminarEnCuadro = 2;
  Arrancar();
  ASSERT_EQ(e.dialogos.mensajes.size(), 1u);
  EXPECT_EQ(e.dialogos.mensajes[0].texto, textos::kSinPrecios);
  EXPECT_EQ(e.disco.archivos.count(cfg), 0u);
  EXPECT_FALSE(Llamo(vista, "ColocarIcono"));
}

TEST_F(Arranque, UnNetCfgConUnPrecioIncalculableSeTrataComoDanado) {
  // The texts are well-formed numbers, but too large for a cost to be calculated. They cover the
  // first price, the second price and a negative value, and one bad price is enough to discard the
  // pair.
  for (const char* texto :
       {"340282350000000000000000000000000000000,0.0118\r\n", "0.0125,1e30\r\n", "-1e30,0.0118\r\n"}) {
    // New fakes per text; otherwise questions and messages from the previous pass would add to the
    // counts. From the fixture just the paths are used.
    Entorno otro;
    EstadoSesion est;
    VistaGrabada v;
    otro.disco.archivos[cfg] = texto;
    otro.dialogos.respuestas = {"0,0125", "0,0118"};
    ::Arrancar(est, v, otro.puertos, Directorios{"/prog", ""});
    ASSERT_EQ(otro.dialogos.mensajes.size(), 1u) << texto;
    EXPECT_EQ(otro.dialogos.mensajes[0].texto, textos::kNetCfgDaniado);
    EXPECT_EQ(otro.dialogos.preguntas.size(), 2u) << texto;
    // The new prices replace the unusable file, so the next start finds a valid one.
    EXPECT_EQ(otro.disco.archivos[cfg], "0.0125,0.0118\r\n") << texto;
    EXPECT_EQ(est.tarifa.sngPrecioAlta, 0.0125f);
  }
}

TEST_F(Arranque, UnNetCfgExistenteSeUsaSinPreguntar) {
  // In "0,0" the comma is the separator, so both prices are zero. Zeros read from the file are
  // accepted silently and leave connecting enabled, unlike zeros typed in answer to the questions.
  for (const char* texto : {"0.02,0.01\r\n", "0,0\r\n"}) {
    Entorno otro;
    EstadoSesion est;
    VistaGrabada v;
    otro.disco.archivos[cfg] = texto;
    otro.disco.archivos[log] = "";
    ::Arrancar(est, v, otro.puertos, Directorios{"/prog", ""});
    EXPECT_TRUE(otro.dialogos.preguntas.empty()) << texto;
    EXPECT_TRUE(otro.dialogos.mensajes.empty()) << texto;
    EXPECT_FALSE(Llamo(v, "DeshabilitarConectar")) << texto;
    EXPECT_FALSE(Llamo(v, "DeshabilitarInforme")) << texto;
    EXPECT_EQ(otro.disco.archivos[cfg], texto);
  }
}

// De net.cfg se leen solo los primeros kMaximoNetCfg bytes: alcanzan si la primera línea entra en
// ellos, lo siga lo que siga; si ni esa línea entra, el archivo está dañado.
TEST_F(Arranque, DeNetCfgSoloSeLeeElComienzo) {
  const std::string largo(100000, 'x');
  // "0.02,0.01" is 9 characters. After kMaximoNetCfg - 9 spaces it ends exactly at the limit and
  // is valid. One more space pushes the last digit out, and the remaining "0.02,0.0" must not be
  // taken for a price of zero. In the last case the prices fit but the line continues past the
  // limit, so it counts as damaged.
  const struct {
    std::string texto;
    bool danado;
  } casos[] = {{"0.02,0.01\r\n" + largo, false},
               {"0.02,0.01\n" + largo, false},
               {std::string(kMaximoNetCfg - 9, ' ') + "0.02,0.01", false},
               {std::string(kMaximoNetCfg - 8, ' ') + "0.02,0.01", true},
               {std::string(kMaximoNetCfg, ' ') + "0.02,0.01\r\n", true},
               {std::string(kMaximoNetCfg - 9, ' ') + "0.02,0.01" + largo, true}};
  for (const auto& caso : casos) {
    Entorno otro;
    EstadoSesion est;
    VistaGrabada v;
    otro.disco.archivos[cfg] = caso.texto;
    otro.dialogos.respuestas = {"0,0125", "0,0118"};
    ::Arrancar(est, v, otro.puertos, Directorios{"/prog", ""});
    // The size identifies the failing case, since printing the content would fill the output with
    // padding.
    EXPECT_EQ(otro.dialogos.mensajes.size(), caso.danado ? 1u : 0u) << caso.texto.size();
    // The two values tell the sources apart: 0.02 comes from the file, 0.0125 from the answers
    // given after the file was judged damaged.
    EXPECT_EQ(est.tarifa.sngPrecioAlta, caso.danado ? 0.0125f : 0.02f) << caso.texto.size();
  }
}

TEST_F(Arranque, LosPreciosDelArchivoNoDependenDeLaConfiguracionRegional) {
  // The file has decimal points while this environment's regional settings use a comma. Parsing it
  // with the user's settings would misread it.
  e.disco.archivos[cfg] = "0.02,0.01\r\n";
  Arrancar();
  EXPECT_EQ(estado.tarifa.sngPrecioAlta, 0.02f);
  EXPECT_EQ(estado.tarifa.sngPrecioBaja, 0.01f);
}

TEST_F(Arranque, UnNetCfgDanadoSeAvisaYSePreguntaDeNuevo) {
  // A file that cannot be read and one with nonsense inside must lead to the same notice and the
  // same two questions.
  for (bool ilegible : {false, true}) {
    Entorno otro;
    EstadoSesion est;
    VistaGrabada v;
    if (ilegible) {
      otro.disco.fallaLeer[cfg] = "permiso denegado";
    } else {
      otro.disco.archivos[cfg] = "hola,mundo\r\n";
    }
    otro.dialogos.respuestas = {"0,0125", "0,0118"};
    ::Arrancar(est, v, otro.puertos, Directorios{"/prog", ""});
    ASSERT_EQ(otro.dialogos.mensajes.size(), 1u);
    EXPECT_EQ(otro.dialogos.mensajes[0].texto, textos::kNetCfgDaniado);
    EXPECT_EQ(otro.dialogos.mensajes[0].icono, Icono::Exclamacion);
    EXPECT_EQ(otro.dialogos.mensajes[0].titulo, "Cronotasa");
    EXPECT_EQ(otro.dialogos.preguntas.size(), 2u);
    // The rewritten content is checked just for the malformed file; the read-failure case makes no
    // statement about what is on disk.
    if (!ilegible) {
      EXPECT_EQ(otro.disco.archivos[cfg], "0.0125,0.0118\r\n");
    }
  }
}

TEST_F(Arranque, SiNoSePuedeGuardarLaTarifaLosPreciosValenIgualYSeAvisa) {
  // The failure is set for writing alone. The missing file still leads to the questions, and the
  // error appears when the prices are saved.
  e.disco.fallaEscribir[cfg] = "permiso denegado";
  e.dialogos.respuestas = {"0,0125", "0,0118"};
  Arrancar();
  EXPECT_EQ(estado.tarifa.sngPrecioAlta, 0.0125f);
  ASSERT_EQ(e.dialogos.mensajes.size(), 1u);
  EXPECT_EQ(e.dialogos.mensajes[0].texto, "No se pudo guardar la tarifa en " + cfg + ": permiso denegado");
  EXPECT_EQ(e.dialogos.mensajes[0].icono, Icono::Exclamacion);
  // Failing to save does not count as having no prices: they stay in the state and the user can
  // connect.
  EXPECT_FALSE(Llamo(vista, "DeshabilitarConectar"));
}

TEST_F(Arranque, UnActivityLogVacioDejaElInformeDisponible) {
  e.disco.archivos[cfg] = "0.02,0.01\r\n";
  // What matters to the report is that activity.log exists, not that it has any records.
  e.disco.archivos[log] = "";
  Arrancar();
  EXPECT_FALSE(Llamo(vista, "DeshabilitarInforme"));
}

TEST(Directorio, SeQuedaJuntoAlProgramaSiempreQuePuede) {
  struct Caso {
    bool escribible, hayCfg, hayLog;
    const char* esperado;
  };
  // A writable program folder is enough by itself. When it is not writable, either existing file
  // still keeps the data there; with neither, the user's data folder is chosen.
  for (const Caso& c :
       {Caso{true, false, false, "/usr/bin"}, Caso{false, true, false, "/usr/bin"},
        Caso{false, false, true, "/usr/bin"}, Caso{false, false, false, "/home/u/.local/share/cronotasa"}}) {
    DiscoEnMemoria disco;
    disco.escribibles["/usr/bin"] = c.escribible;
    if (c.hayCfg) disco.archivos[EnCarpeta("/usr/bin", "net.cfg")] = "0.02,0.01\r\n";
    if (c.hayLog) disco.archivos[EnCarpeta("/usr/bin", "activity.log")] = "";
    EXPECT_EQ(ElegirDirectorio(disco, {"/usr/bin", "/home/u/.local/share/cronotasa"}).ruta, c.esperado);
    // The data folder is created once when chosen, and nothing is created otherwise. Converting to
    // std::string compares the text; two const char* would compare addresses.
    EXPECT_EQ(disco.creados.size(), std::string(c.esperado) == "/usr/bin" ? 0u : 1u);
  }
  DiscoEnMemoria disco;
  disco.escribibles["/usr/bin"] = false;
  EXPECT_EQ(ElegirDirectorio(disco, {"/usr/bin", ""}).ruta, "/usr/bin");
}

// El programa instalado no escribe en su carpeta aunque pueda (root en /usr/bin): solo usa los archivos
// que ya estén ahí. Uno portátil sigue igual que siempre.
TEST(Directorio, ElInstaladoNoEscribeEnSuCarpetaAunquePueda) {
  struct Caso {
    bool instalado, hayCfg, hayLog;
    const char* esperado;
  };
  // The first and last cases differ in the installed flag alone: with no files present, the
  // installed program goes to the data folder and the portable one stays put.
  for (const Caso& c : {Caso{true, false, false, "/home/u/.local/share/cronotasa"}, Caso{true, true, false, "/usr/bin"},
                        Caso{true, false, true, "/usr/bin"}, Caso{false, false, false, "/usr/bin"}}) {
    DiscoEnMemoria disco;
    // Kept writable in all cases, so permissions cannot explain the choice.
    disco.escribibles["/usr/bin"] = true;
    if (c.hayCfg) disco.archivos[EnCarpeta("/usr/bin", "net.cfg")] = "0.02,0.01\r\n";
    if (c.hayLog) disco.archivos[EnCarpeta("/usr/bin", "activity.log")] = "";
    EXPECT_EQ(ElegirDirectorio(disco, {"/usr/bin", "/home/u/.local/share/cronotasa", c.instalado}).ruta, c.esperado)
        << c.instalado << c.hayCfg << c.hayLog;
  }
}

// La carpeta de datos que no se puede crear (XDG_DATA_HOME es un archivo, el hogar es de solo
// lectura): se dice una vez, con su causa y la carpeta; net.cfg no se da por dañado ni se repite
// después que no se pudo guardar. Los precios valen para esta vez.
TEST(Directorio, LaCarpetaQueNoSePuedeCrearSeDiceUnaVezConSuCausa) {
  const std::string datos = "/home/u/.local/share/cronotasa";
  const std::string cfgDatos = EnCarpeta(datos, "net.cfg");
  for (const char* motivo : {"una parte de la ruta no es una carpeta", "el sistema de archivos es de solo lectura"}) {
    Entorno otro;
    EstadoSesion est;
    VistaGrabada v;
    otro.disco.fallaCrear[datos] = motivo;
    // Como el disco de verdad: dentro de una carpeta que no está, nada se lee ni se guarda.
    otro.disco.fallaLeer[cfgDatos] = motivo;
    // Creating, reading and writing all fail for the same cause. Handled separately they could
    // give three notices; the test demands one.
    otro.disco.fallaEscribir[cfgDatos] = motivo;
    otro.dialogos.respuestas = {"0,0125", "0,0118"};
    const DirectorioDeDatos elegido = ElegirDirectorio(otro.disco, {"/usr/bin", datos, true});
    // The folder is still returned although it could not be created, with the cause beside it.
    // Passing both to Arrancar is what lets it explain the problem.
    EXPECT_EQ(elegido.ruta, datos);
    EXPECT_EQ(elegido.motivo, motivo);
    ::Arrancar(est, v, otro.puertos, elegido);
    ASSERT_EQ(otro.dialogos.mensajes.size(), 1u) << motivo;
    EXPECT_EQ(otro.dialogos.mensajes[0].texto,
              "No se pudo crear la carpeta de datos " + datos + ": " + motivo +
                  ". Los precios que ingrese valdrán solo mientras el programa siga abierto, y las conexiones no "
                  "se podrán guardar.");
    EXPECT_EQ(otro.dialogos.mensajes[0].icono, Icono::Exclamacion);
    EXPECT_EQ(otro.dialogos.mensajes[0].titulo, "Cronotasa");
    // The prices are still asked for, because they are needed to measure connections during this
    // run.
    EXPECT_EQ(otro.dialogos.preguntas.size(), 2u);
    EXPECT_EQ(est.tarifa.sngPrecioAlta, 0.0125f);
    EXPECT_EQ(est.strRutaConfig, cfgDatos);
    EXPECT_TRUE(Llamo(v, "ColocarIcono"));
  }
}

TEST(Directorio, LaCarpetaQueYaEstaONoHaceFaltaNoSeMenciona) {
  DiscoEnMemoria disco;
  disco.escribibles["/usr/bin"] = false;
  EXPECT_EQ(ElegirDirectorio(disco, {"/usr/bin", "/home/u/.local/share/cronotasa"}).motivo, std::nullopt);
  // The creation error is prepared but must not surface: the program folder is writable again, so
  // the data folder is not needed.
  disco.fallaCrear["/home/u/.local/share/cronotasa"] = "permiso denegado";
  disco.escribibles["/usr/bin"] = true;
  EXPECT_EQ(ElegirDirectorio(disco, {"/usr/bin", "/home/u/.local/share/cronotasa"}).motivo, std::nullopt);
}

// Otra copia con la misma carpeta: esta no sigue. Si la otra se mostró, termina bien y callada; si
// no responde, lo dice y termina con error. Sin otra, sigue sin decir nada.
TEST(OtraCopia, SoloLaPrimeraSigue) {
  const struct {
    CopiaUnica::Resultado resultado;
    // No value means carry on with start-up; a number is the exit code with which this copy should
    // end.
    std::optional<int> salida;
    bool aviso;
  } casos[] = {{CopiaUnica::Resultado::Primera, std::nullopt, false},
               {CopiaUnica::Resultado::Entregada, 0, false},
               {CopiaUnica::Resultado::NoResponde, 1, true}};
  for (const auto& caso : casos) {
    CopiaUnicaFalsa copia;
    DialogosGrabados dialogos;
    copia.resultado = caso.resultado;
    EXPECT_EQ(OcuparDirectorio(copia, dialogos, "/home/u/.local/share/cronotasa"), caso.salida);
    // The folder is requested exactly once in all three outcomes, including when the other copy
    // does not respond.
    EXPECT_EQ(copia.pedidas, std::vector<std::string>{"/home/u/.local/share/cronotasa"});
    EXPECT_TRUE(dialogos.preguntas.empty());
    ASSERT_EQ(dialogos.mensajes.size(), caso.aviso ? 1u : 0u);
    if (caso.aviso) {
      EXPECT_EQ(dialogos.mensajes[0].texto,
                "Cronotasa ya está abierto con los archivos de /home/u/.local/share/cronotasa, pero esa copia no "
                "responde. Espere a que responda o termínela, y vuelva a abrir Cronotasa.");
      EXPECT_EQ(dialogos.mensajes[0].icono, Icono::Exclamacion);
      EXPECT_EQ(dialogos.mensajes[0].titulo, "Cronotasa");
    }
  }
}

}  // namespace
