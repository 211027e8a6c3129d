// SPDX-License-Identifier: GPL-3.0-or-later
// El adaptador de NetworkManager contra el NetworkManager real de Debian (1.42), encerrado por
// tests/support/nm_real.py en espacios de red y de montajes propios, con un bus privado como bus
// del sistema, veth hacia otro espacio y, para PPPoE, el pppd sustituto de
// tests/support/pppd_sustituto.py (el núcleo de esta máquina no tiene PPP). Cada caso arranca su
// propio NetworkManager: tarda unas décimas y evita la espera de 7 s que NetworkManager impone
// antes de volver a marcar por el mismo dispositivo.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

#include "fakes.h"
#include "marcado_nm.h"
#include "network_manager_real.h"
#include "progreso_grabado.h"
#include "prueba_marcado_nm.h"

namespace {

using Perfil = NetworkManagerReal::Perfil;
using Opciones = NetworkManagerReal::Opciones;

Perfil Pppoe(const QString& nombre, const QString& clave = QStringLiteral("bien"),
             std::optional<qint64> usada = std::nullopt) {
  Perfil perfil;
  perfil.nombre = nombre;
  perfil.clave = clave;
  perfil.usada = usada;
  return perfil;
}

Opciones ConPerfiles(QList<Perfil> perfiles, const QString& cableada = QStringLiteral("ninguna"),
                     const QString& pppd = QStringLiteral("sustituto")) {
  Opciones opciones;
  opciones.perfiles = std::move(perfiles);
  opciones.cableada = cableada;
  opciones.pppd = pppd;
  return opciones;
}

// Un caso no sigue si no se pudo arrancar (o si aquí no se puede: entonces se da por saltado).
#define INICIAR(opciones)                         \
  do {                                            \
    Iniciar(opciones);                            \
    if (IsSkipped() || HasFatalFailure()) return; \
  } while (0)

class MarcadoNmReal : public PruebaConMarcadoNm<NetworkManagerReal> {
 protected:
  void Iniciar(const Opciones& opciones) {
    nm = std::make_unique<NetworkManagerReal>(opciones);
    if (!nm->motivoParaSaltar().isEmpty())
      GTEST_SKIP() << "no se puede correr el NetworkManager real aquí: " << nm->motivoParaSaltar().toStdString();
    ASSERT_TRUE(nm->error().isEmpty()) << nm->error().toStdString();
    EnchufarMarcado();
  }

  // Las conexiones activas por nombre, con su estado.
  QMap<QString, unsigned> Activas() const {
    QMap<QString, unsigned> activas;
    for (const auto& activa : nm->ConexionesActivas()) activas.insert(activa.nombre, activa.estado);
    return activas;
  }

  unsigned EstadoDe(const QString& interfaz) const {
    for (const auto& dispositivo : nm->Dispositivos())
      if (dispositivo.interfaz == interfaz) return dispositivo.estado;
    return 0;
  }

  std::string Avisos() const {
    std::string todos;
    for (const Mensaje& m : dialogos.mensajes) todos += (todos.empty() ? "" : " | ") + m.texto;
    return todos;
  }

  // Que NetworkManager no tenga nada del perfil, ni activo ni activándose, y el veth libre.
  void NadaQuedaDe(const QString& nombre) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Activas().contains(nombre) && EstadoDe("dsl0") == 30; }, 5000))
        << "activas: " << QStringList(Activas().keys()).join(", ").toStdString() << "; dsl0 en estado "
        << EstadoDe("dsl0");
  }
};

TEST_F(MarcadoNmReal, ConInternetPorLaCableadaNoMarcaYColgarNoTocaNada) {
  INICIAR(ConPerfiles({Pppoe("Proveedor")}, "internet"));
  ASSERT_EQ(nm->EstadoGlobal(), 70u);
  const auto antes = Activas();
  ASSERT_TRUE(antes.contains("Cableada"));

  EXPECT_TRUE(marcado->Marcar());
  EXPECT_TRUE(progreso.mostrados.empty());
  EXPECT_TRUE(dialogos.mensajes.empty()) << Avisos();
  EXPECT_TRUE(marcado->EstaConectado());
  marcado->Colgar();
  QTest::qWait(500);
  EXPECT_EQ(Activas(), antes);
  EXPECT_EQ(nm->EstadoGlobal(), 70u);
}

TEST_F(MarcadoNmReal, EligeElPerfilDeMarcadoUsadoMasRecientementeSegunSuMarcaDeTiempo) {
  Perfil movil;
  movil.nombre = "Movil";
  movil.tipo = "gsm";
  movil.usada = 1650000000;
  Perfil otra;
  otra.nombre = "Otra cableada";
  otra.tipo = "ethernet";
  otra.usada = 1800000000;  // más nueva, pero no es de marcado
  INICIAR(ConPerfiles({Pppoe("Vieja", "bien", 1600000000), Pppoe("Nueva", "bien", 1700000000), movil, otra}));

  ASSERT_TRUE(marcado->Marcar()) << Avisos();
  EXPECT_EQ(progreso.mostrados, std::vector<std::string>{"Conectando con Nueva…"});
  EXPECT_EQ(Activas().value("Nueva"), 2u);
  EXPECT_FALSE(Activas().contains("Vieja"));
}

TEST_F(MarcadoNmReal, MarcaPppoeHastaQuedarActivaYColgarCierraSoloLaSuya) {
  INICIAR(ConPerfiles({Pppoe("Proveedor")}, "local"));
  ASSERT_LT(nm->EstadoGlobal(), 70u);
  ASSERT_EQ(Activas().value("Cableada"), 2u);

  ASSERT_TRUE(marcado->Marcar()) << Avisos();
  EXPECT_EQ(progreso.mostrados, std::vector<std::string>{"Conectando con Proveedor…"});
  EXPECT_FALSE(progreso.visible);
  EXPECT_TRUE(dialogos.mensajes.empty()) << Avisos();
  EXPECT_TRUE(marcado->EstaConectado());
  EXPECT_EQ(Activas().value("Proveedor"), 2u);
  EXPECT_EQ(nm->EstadoGlobal(), 70u);
  QTest::qWait(1500);
  EXPECT_TRUE(marcado->EstaConectado());

  marcado->Colgar();
  NadaQuedaDe("Proveedor");
  EXPECT_EQ(Activas().value("Cableada"), 2u);  // la otra sigue
  EXPECT_LT(nm->EstadoGlobal(), 70u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !marcado->EstaConectado(); }, 2000));
  EXPECT_TRUE(nm->RegistroPppd().contains("señal 15")) << nm->RegistroPppd().toStdString();
}

// Cada falla termina cuando NetworkManager la da por fallida, nunca al vencer el plazo propio de
// dos minutos, y el aviso dice la causa que dio el dispositivo: la conexión activa solo dice
// «el dispositivo se desconectó» (3) en todas.
struct Falla {
  const char* caso;
  const char* pppd;
  const char* clave;
  bool guardarClave;
  const char* motivo;
  int segundosMin, segundosMax;
};

void PrintTo(const Falla& falla, std::ostream* salida) { *salida << falla.caso; }

class FallaDelMarcado : public MarcadoNmReal, public ::testing::WithParamInterface<Falla> {};

TEST_P(FallaDelMarcado, TerminaCuandoNetworkManagerLaDaPorFallidaYDiceLaCausaDelDispositivo) {
  const Falla& falla = GetParam();
  if (falla.pppd == std::string("real")) {
    QFile dispositivos("/proc/devices");
    if (dispositivos.open(QIODevice::ReadOnly) &&
        QString::fromLatin1(dispositivos.readAll())
            .contains(QRegularExpression("^\\s*\\d+ ppp$", QRegularExpression::MultilineOption)))
      GTEST_SKIP() << "este núcleo tiene PPP: el pppd real no falla aquí";
  }
  Perfil perfil = Pppoe("Proveedor", falla.clave);
  perfil.guardarClave = falla.guardarClave;
  INICIAR(ConPerfiles({perfil}, "ninguna", falla.pppd));

  QElapsedTimer reloj;
  reloj.start();
  EXPECT_FALSE(marcado->Marcar());
  const auto segundos = reloj.elapsed() / 1000.0;
  EXPECT_GE(segundos, falla.segundosMin);
  EXPECT_LE(segundos, falla.segundosMax);
  EXPECT_FALSE(progreso.visible);
  ASSERT_EQ(dialogos.mensajes.size(), 1u) << Avisos();
  EXPECT_EQ(dialogos.mensajes[0].texto, std::string("No se pudo conectar con Proveedor: ") + falla.motivo + ".");
  EXPECT_EQ(dialogos.mensajes[0].icono, Icono::Exclamacion);
  EXPECT_FALSE(marcado->EstaConectado());
  NadaQuedaDe("Proveedor");
}

INSTANTIATE_TEST_SUITE_P(
    MarcadoNmReal, FallaDelMarcado,
    ::testing::Values(Falla{"PppdRealSinPppEnElNucleo", "real", "bien", true,
                            "el programa de conexión PPP (pppd) terminó sin establecer la conexión", 0, 10},
                      Falla{"PppdQueNoSePuedeIniciar", "ausente", "bien", true,
                            "no se pudo iniciar el programa de conexión PPP (pppd)", 0, 10},
                      Falla{"ClaveIncorrecta", "sustituto", "clave-mala", true,
                            "el proveedor cortó la comunicación; revise el usuario y la contraseña", 0, 10},
                      Falla{"ClaveNoGuardada", "sustituto", "bien", false,
                            "el proveedor cortó la comunicación; revise el usuario y la contraseña", 0, 10},
                      // NetworkManager abandona a los 30 s un pppd que nunca configura la red.
                      Falla{"NuncaConfiguraLaRed", "sustituto", "muda", true,
                            "el programa de conexión PPP (pppd) terminó sin establecer la conexión", 25, 50}),
    [](const auto& info) { return std::string(info.param.caso); });

// Sin módem (ni ModemManager) NetworkManager rechaza la activación enseguida con UnknownDevice, sin
// crear ninguna conexión activa; un PPPoE por una interfaz que no existe, igual.
struct SinDispositivo {
  const char* tipo;
  const char* interfaz;
  const char* motivo;
};

void PrintTo(const SinDispositivo& caso, std::ostream* salida) { *salida << caso.tipo; }

class SinDispositivoParaMarcar : public MarcadoNmReal, public ::testing::WithParamInterface<SinDispositivo> {};

TEST_P(SinDispositivoParaMarcar, FallaEnseguidaDiciendoQueNoHayModemNiDispositivo) {
  const SinDispositivo& caso = GetParam();
  Perfil perfil;
  perfil.nombre = "Proveedor";
  perfil.tipo = caso.tipo;
  perfil.interfaz = caso.interfaz;
  INICIAR(ConPerfiles({perfil}));

  QElapsedTimer reloj;
  reloj.start();
  EXPECT_FALSE(marcado->Marcar());
  EXPECT_LT(reloj.elapsed(), 5000);
  ASSERT_EQ(dialogos.mensajes.size(), 1u) << Avisos();
  EXPECT_EQ(dialogos.mensajes[0].texto, std::string("No se pudo conectar con Proveedor: ") + caso.motivo + ".");
  EXPECT_FALSE(Activas().contains("Proveedor"));
}

INSTANTIATE_TEST_SUITE_P(
    MarcadoNmReal, SinDispositivoParaMarcar,
    ::testing::Values(SinDispositivo{"gsm", "", "no hay ningún módem disponible para esta conexión"},
                      SinDispositivo{"cdma", "", "no hay ningún módem disponible para esta conexión"},
                      SinDispositivo{"adsl", "", "no hay ningún módem ADSL disponible para esta conexión"},
                      SinDispositivo{"bluetooth", "", "no hay ningún teléfono o módem Bluetooth disponible"},
                      SinDispositivo{"pppoe", "eth9", "no está disponible la interfaz de red por la que se marca"}),
    [](const auto& info) { return std::string(info.param.tipo); });

// El momento, en el reloj monótono de la máquina, en que el pppd sustituto anotó `texto`.
std::optional<double> Momento(const QString& registro, const QString& texto) {
  for (const QString& linea : registro.split('\n')) {
    if (linea.contains(texto)) return linea.section(' ', 0, 0).toDouble();
  }
  return std::nullopt;
}

double Ahora() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

TEST_F(MarcadoNmReal, UnCorteDelProveedorSeNotaAntesDelPulsoSiguiente) {
  INICIAR(ConPerfiles({Pppoe("Proveedor", "corta-3")}));
  ASSERT_TRUE(marcado->Marcar()) << Avisos();
  ASSERT_TRUE(marcado->EstaConectado());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !marcado->EstaConectado(); }, 8000));
  const double notado = Ahora();
  const auto corte = Momento(nm->RegistroPppd(), "el proveedor corta la línea");
  ASSERT_TRUE(corte) << nm->RegistroPppd().toStdString();
  EXPECT_LT(notado - *corte, 1.0);
  EXPECT_TRUE(dialogos.mensajes.empty()) << Avisos();  // un corte no tiene aviso: se cuelga y se registra
  marcado->Colgar();
  NadaQuedaDe("Proveedor");
}

TEST_F(MarcadoNmReal, NetworkManagerReiniciadoConLaLineaMedida) {
  INICIAR(ConPerfiles({Pppoe("Proveedor")}, "local"));
  ASSERT_TRUE(marcado->Marcar()) << Avisos();
  ASSERT_TRUE(nm->Reiniciar());
  // Mientras no está y hasta que anuncia lo que tiene, vale lo último que se supo.
  EXPECT_TRUE(marcado->EstaConectado());
  // El NetworkManager nuevo no puede retomar una conexión PPPoE: ya no la tiene, y la línea se da
  // por terminada cuando vence la espera (un segundo en esta prueba).
  QTest::qWait(300);
  EXPECT_TRUE(marcado->EstaConectado());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !marcado->EstaConectado(); }, 5000));
  EXPECT_FALSE(Activas().contains("Proveedor"));
  EXPECT_EQ(Activas().value("Cableada"), 2u);  // la cableada sí la retoma
  marcado->Colgar();
  QTest::qWait(300);
  EXPECT_EQ(Activas().value("Cableada"), 2u);
  // Y se puede volver a marcar con el servicio nuevo.
  ASSERT_TRUE(QTest::qWaitFor([&] { return EstadoDe("dsl0") == 30; }, 5000));
  QTest::qWait(7500);  // la espera de NetworkManager antes de volver a marcar por el mismo dispositivo
  EXPECT_TRUE(marcado->Marcar()) << Avisos();
  EXPECT_EQ(Activas().value("Proveedor"), 2u);
}

// Abandonar el marcado a mitad de camino, como "Cancelar" o como el programa que termina por una
// señal: NetworkManager no queda con nada activándose.
struct Abandono {
  const char* caso;
  bool desdeElProgreso;
  bool destruirEnseguida;
};

void PrintTo(const Abandono& caso, std::ostream* salida) { *salida << caso.caso; }

class AbandonoDelMarcado : public MarcadoNmReal, public ::testing::WithParamInterface<Abandono> {};

TEST_P(AbandonoDelMarcado, NoDejaNadaActivandose) {
  const Abandono& caso = GetParam();
  INICIAR(ConPerfiles({Pppoe("Proveedor", "muda")}, "local"));
  if (caso.desdeElProgreso) {
    progreso.alMostrar = [](ProgresoGrabado& cuadro) { QTimer::singleShot(500, [&cuadro] { cuadro.Cancelar(); }); };
  } else {
    QTimer::singleShot(500, [this] { marcado->CancelarMarcado(); });
  }
  QElapsedTimer reloj;
  reloj.start();
  EXPECT_FALSE(marcado->Marcar());
  EXPECT_LT(reloj.elapsed(), 2000);
  EXPECT_TRUE(dialogos.mensajes.empty()) << Avisos();
  EXPECT_FALSE(progreso.visible);
  if (caso.destruirEnseguida) marcado.reset();  // el programa termina enseguida
  NadaQuedaDe("Proveedor");
  EXPECT_EQ(Activas().value("Cableada"), 2u);
}

INSTANTIATE_TEST_SUITE_P(MarcadoNmReal, AbandonoDelMarcado,
                         ::testing::Values(Abandono{"Cancelar", true, false},
                                           Abandono{"AlTerminarElPrograma", false, true}),
                         [](const auto& info) { return std::string(info.param.caso); });

}  // namespace
