// SPDX-License-Identifier: GPL-3.0-or-later
// El adaptador de NetworkManager contra un NetworkManager simulado en un bus privado: la plantilla
// networkmanager de dbusmock con el marcado de tests/support/nm_marcado.py. El cuadro de progreso y
// los mensajes van por puertos, grabados aquí; no hace falta ningún widget salvo una ventana que pintar.
#include "marcado_nm.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <signal.h>

#include <chrono>
#include <ctime>
#include <memory>

#include "cuadros.h"
#include "fakes.h"
#include "network_manager_simulado.h"
#include "progreso_grabado.h"
#include "prueba_marcado_nm.h"

namespace {

using namespace std::chrono_literals;

const QString kRutaGestor = NetworkManagerSimulado::kRutaGestor;

NetworkManagerSimulado::Opciones Opciones(unsigned estado, int demoraMs = 200, bool servicio = true) {
  NetworkManagerSimulado::Opciones opciones;
  opciones.estado = estado;
  opciones.demoraMarcadoMs = demoraMs;
  opciones.servicio = servicio;
  return opciones;
}
const QString kInterfazActiva = NetworkManagerSimulado::kInterfazActiva;

class MarcadoNm : public PruebaConMarcadoNm<NetworkManagerSimulado> {
 protected:
  void Iniciar(NetworkManagerSimulado::Opciones opciones = {}) {
    nm = std::make_unique<NetworkManagerSimulado>(opciones);
    ASSERT_TRUE(nm->error().isEmpty()) << nm->error().toStdString();
    EnchufarMarcado();
  }

  QString Guardar(const QString& nombre, const QString& tipo = "gsm", qulonglong cuando = 1700000000,
                  int prioridad = 0) {
    const QDBusMessage r =
        nm->Ordenar("AgregarConexionGuardada", {nombre, tipo, QVariant::fromValue(cuando), prioridad});
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    return r.arguments().value(0).value<QDBusObjectPath>().path();
  }

  QString Activada(const QString& ajustes) {
    const QDBusMessage r = nm->Ordenar("AgregarConexionActivada", {QVariant::fromValue(QDBusObjectPath(ajustes))});
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    return r.arguments().value(0).value<QDBusObjectPath>().path();
  }

  void Ordenar(const QString& metodo, const QVariantList& argumentos = {}) {
    const QDBusMessage r = nm->Ordenar(metodo, argumentos);
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << metodo.toStdString() << ": " << r.errorMessage().toStdString();
  }

  void ResultadoDelMarcado(const QString& resultado, unsigned demoraMs = 0, unsigned motivo = 0) {
    Ordenar("FijarResultadoDelMarcado", {resultado, demoraMs, motivo});
  }

  QStringList Llamadas(const QString& metodo, const QString& ruta = kRutaGestor) {
    QStringList primeros;
    for (const QVariantList& argumentos : nm->LlamadasA(ruta, metodo))
      primeros << (argumentos.isEmpty() ? QString() : argumentos[0].value<QDBusObjectPath>().path());
    return primeros;
  }

  unsigned EstadoGlobal() {
    return nm->Propiedad(kRutaGestor, NetworkManagerSimulado::kInterfazGestor, "State").toUInt();
  }

  // Deja pasar las llamadas asíncronas del adaptador y las señales de la simulación.
  static void Procesar(int ms = 200) { QTest::qWait(ms); }

  std::vector<std::string> orden;
};

// Cuenta cuántas veces se pinta: la ventana debe seguir pintándose mientras el adaptador marca.
class Lienzo : public QWidget {
 public:
  int pintadas = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    ++pintadas;
    QPainter(this).fillRect(rect(), pintadas % 2 ? Qt::white : Qt::gray);
  }
};

TEST_F(MarcadoNm, ConInternetYaDisponibleNoMarcaYAlColgarNoTocaNada) {
  Iniciar(Opciones(70));
  const QString cableada = Activada(Guardar("Cableada", "802-3-ethernet"));
  Guardar("Proveedor de prueba");

  EXPECT_TRUE(marcado->Marcar());
  EXPECT_TRUE(progreso.mostrados.empty());
  EXPECT_TRUE(dialogos.mensajes.empty());
  EXPECT_TRUE(Llamadas("ActivateConnection").isEmpty());
  EXPECT_TRUE(marcado->EstaConectado());

  marcado->Colgar();
  Procesar();
  EXPECT_TRUE(Llamadas("DeactivateConnection").isEmpty());
  EXPECT_EQ(nm->ConexionesActivas(), QStringList{cableada});

  // Sin una conexión propia, la vigilancia de la línea sigue al estado global.
  Ordenar("SetGlobalConnectionState", {20u});
  EXPECT_TRUE(QTest::qWaitFor([&] { return !marcado->EstaConectado(); }, 1000));
}

TEST_F(MarcadoNm, MarcaLaConexionTelefonicaMostrandoElProgresoHastaQueQuedaActiva) {
  Iniciar(Opciones(20, 400));
  Guardar("Viejo", "gsm", 1600000000);
  const QString proveedor = Guardar("Proveedor de prueba", "gsm", 1700000000);
  Guardar("Cableada", "802-3-ethernet", 1800000000);
  Lienzo lienzo;
  lienzo.resize(100, 60);
  lienzo.show();
  QTimer repintar;
  QObject::connect(&repintar, &QTimer::timeout, &lienzo, qOverload<>(&QWidget::update));
  repintar.start(20);
  Procesar(50);
  const int pintadasAntes = lienzo.pintadas;

  QElapsedTimer reloj;
  reloj.start();
  EXPECT_TRUE(marcado->Marcar());
  // Esperó a ACTIVATED, no solo a la respuesta de ActivateConnection.
  EXPECT_GE(reloj.elapsed(), 350);
  EXPECT_GT(lienzo.pintadas - pintadasAntes, 5);

  EXPECT_EQ(Llamadas("ActivateConnection"), QStringList{proveedor});
  EXPECT_EQ(progreso.mostrados, std::vector<std::string>{"Conectando con Proveedor de prueba…"});
  EXPECT_FALSE(progreso.visible);  // se cerró al conectar
  EXPECT_TRUE(dialogos.mensajes.empty());

  EXPECT_TRUE(marcado->EstaConectado());
  const QStringList activas = nm->ConexionesActivas();
  ASSERT_EQ(activas.size(), 1);
  EXPECT_EQ(nm->Propiedad(activas[0], kInterfazActiva, "State").toUInt(), 2u);
}

TEST_F(MarcadoNm, EligeLaConexionDeMarcadoUsadaMasRecientementeYDespuesLaDeMayorPrioridad) {
  Iniciar(Opciones(20, 10));
  const struct {
    const char* nombre;
    const char* tipo;
    qulonglong usada;
    int prioridad;
    const char* elegida;  // después de agregar esta
  } pasos[] = {
      {"A", "gsm", 100, 0, "A"},
      {"B", "cdma", 200, 0, "B"},
      {"C", "pppoe", 200, 5, "C"},           // el mismo momento, más prioridad
      {"D", "802-3-ethernet", 900, 0, "C"},  // no es de marcado
      {"W", "802-11-wireless", 950, 9, "C"},
      {"E", "bluetooth", 300, 0, "E"},
      {"F", "adsl", 300, 9, "F"},
      {"G", "gsm", 300, 9, "F"},  // en un empate completo queda la primera
      {"H", "vpn", 5000, 99, "F"},
  };
  QMap<QString, QString> rutas;
  for (const auto& paso : pasos) {
    rutas[paso.nombre] = Guardar(paso.nombre, paso.tipo, paso.usada, paso.prioridad);
    progreso.mostrados.clear();
    ASSERT_TRUE(marcado->Marcar()) << paso.nombre << ": "
                                   << (dialogos.mensajes.empty() ? std::string() : dialogos.mensajes.back().texto);
    ASSERT_FALSE(Llamadas("ActivateConnection").isEmpty());
    EXPECT_EQ(Llamadas("ActivateConnection").last(), rutas[paso.elegida]) << "tras agregar " << paso.nombre;
    EXPECT_EQ(progreso.mostrados, std::vector<std::string>{std::string("Conectando con ") + paso.elegida + "…"});
    marcado->Colgar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return nm->ConexionesActivas().isEmpty() && EstadoGlobal() == 20; }, 2000));
  }
}

TEST_F(MarcadoNm, SinConexionDeMarcadoFallaYDiceQueNoHayNingunaConfigurada) {
  Iniciar();
  Guardar("Cableada", "802-3-ethernet");
  Guardar("Casa", "802-11-wireless");

  EXPECT_FALSE(marcado->Marcar());
  EXPECT_TRUE(Llamadas("ActivateConnection").isEmpty());
  EXPECT_TRUE(progreso.mostrados.empty());
  ASSERT_EQ(dialogos.mensajes.size(), 1u);
  const Mensaje& aviso = dialogos.mensajes[0];
  EXPECT_EQ(aviso.titulo, "Cronotasa");
  EXPECT_EQ(aviso.icono, Icono::Exclamacion);
  EXPECT_EQ(aviso.botones, Botones::Aceptar);
  EXPECT_NE(aviso.texto.find("no hay ninguna conexión de acceso telefónico configurada"), std::string::npos)
      << aviso.texto;
  EXPECT_FALSE(marcado->EstaConectado());
}

TEST_F(MarcadoNm, SinElServicioFallaYDiceQueNoEstaEnFuncionamiento) {
  // Un bus sin NetworkManager, y ningún bus.
  nm = std::make_unique<NetworkManagerSimulado>(Opciones(20, 200, false));
  ASSERT_TRUE(nm->error().isEmpty()) << nm->error().toStdString();
  QTemporaryDir vacio;
  const QDBusConnection sinBus =
      QDBusConnection::connectToBus("unix:path=" + vacio.filePath("no-hay-bus"), "prueba-sin-bus");
  ASSERT_FALSE(sinBus.isConnected());

  for (const QDBusConnection& bus : {nm->NuevaConexion(), sinBus}) {
    DialogosGrabados avisos;
    ProgresoGrabado cuadro;
    MarcadoNetworkManager sinServicio(avisos, cuadro, bus);
    QElapsedTimer reloj;
    reloj.start();
    EXPECT_FALSE(sinServicio.Marcar());
    EXPECT_LT(reloj.elapsed(), 5000);
    EXPECT_TRUE(cuadro.mostrados.empty());
    ASSERT_EQ(avisos.mensajes.size(), 1u);
    EXPECT_EQ(avisos.mensajes[0].texto,
              "No se puede conectar: el servicio de conexiones de red (NetworkManager) no está en funcionamiento.");
    EXPECT_FALSE(sinServicio.EstaConectado());
  }
  QDBusConnection::disconnectFromBus("prueba-sin-bus");
}

TEST_F(MarcadoNm, CancelarElProgresoCierraLaConexionYFallaSinAviso) {
  Iniciar();
  Guardar("Proveedor de prueba");
  ResultadoDelMarcado("trabarse");
  progreso.alMostrar = [](ProgresoGrabado& cuadro) { QTimer::singleShot(100, [&cuadro] { cuadro.Cancelar(); }); };

  QElapsedTimer reloj;
  reloj.start();
  EXPECT_FALSE(marcado->Marcar());
  EXPECT_LT(reloj.elapsed(), 3000);
  EXPECT_EQ(progreso.mostrados.size(), 1u);
  EXPECT_FALSE(progreso.visible);
  EXPECT_TRUE(dialogos.mensajes.empty());  // tras cancelar no hay mensaje
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Llamadas("DeactivateConnection").isEmpty(); }, 2000));
  EXPECT_EQ(Llamadas("DeactivateConnection").size(), 1);
  EXPECT_TRUE(Llamadas("DeactivateConnection")[0].startsWith("/org/freedesktop/NetworkManager/ActiveConnection/"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return nm->ConexionesActivas().isEmpty(); }, 1000));
  EXPECT_FALSE(marcado->EstaConectado());
}

TEST_F(MarcadoNm, UnMarcadoQueFallaDiceElMotivoDeNetworkManager) {
  Iniciar();
  Guardar("Proveedor de prueba");
  ResultadoDelMarcado("fallar", 150, 10);  // NM_ACTIVE_CONNECTION_STATE_REASON_LOGIN_FAILED
  // El mensaje llega cuando ya no está el cuadro de progreso.
  dialogos.bitacora = &orden;
  progreso.alMostrar = [this](ProgresoGrabado&) { orden.push_back("Progreso"); };

  EXPECT_FALSE(marcado->Marcar());
  EXPECT_EQ(orden, (std::vector<std::string>{"Progreso", "MostrarMensaje"}));
  EXPECT_FALSE(progreso.visible);
  ASSERT_EQ(dialogos.mensajes.size(), 1u);
  EXPECT_EQ(dialogos.mensajes[0].texto,
            "No se pudo conectar con Proveedor de prueba: el proveedor rechazó el usuario o la contraseña.");
  EXPECT_FALSE(marcado->EstaConectado());
  Procesar();
  EXPECT_TRUE(Llamadas("DeactivateConnection").isEmpty());  // no quedó nada que cerrar
}

// La conexión activa de un marcado que falla suele decir solo «el dispositivo se desconectó»: la
// causa la da el dispositivo, y es la que se muestra cuando la hay.
struct MotivoDeDispositivo {
  unsigned dispositivo, activa;
  const char* aviso;
};

class MotivoDelMarcadoFallido : public MarcadoNm, public ::testing::WithParamInterface<MotivoDeDispositivo> {};

TEST_P(MotivoDelMarcadoFallido, ElDelDispositivoVaPrimero) {
  Iniciar();
  Guardar("Proveedor de prueba");
  ResultadoDelMarcado("fallar", 150, GetParam().activa);
  Ordenar("FijarMotivoDelDispositivo", {GetParam().dispositivo});
  EXPECT_FALSE(marcado->Marcar());
  ASSERT_EQ(dialogos.mensajes.size(), 1u);
  EXPECT_EQ(dialogos.mensajes[0].texto,
            std::string("No se pudo conectar con Proveedor de prueba: ") + GetParam().aviso);
}

INSTANTIATE_TEST_SUITE_P(
    MarcadoNm, MotivoDelMarcadoFallido,
    ::testing::Values(MotivoDeDispositivo{14, 3,
                                          "el programa de conexión PPP (pppd) terminó sin establecer la conexión."},
                      MotivoDeDispositivo{31, 3, "la red móvil rechazó el registro."},
                      MotivoDeDispositivo{0, 3, "el módem se desconectó."},
                      // Un motivo del dispositivo que no dice nada más deja el de la conexión.
                      MotivoDeDispositivo{1, 10, "el proveedor rechazó el usuario o la contraseña."}),
    [](const auto& info) { return "Dispositivo" + std::to_string(info.param.dispositivo); });

TEST_F(MarcadoNm, UnMarcadoQueNoTerminaSeAbandonaAlVencerElPlazo) {
  plazos = PlazosCortos(600ms);
  Iniciar();
  Guardar("Proveedor de prueba");
  ResultadoDelMarcado("trabarse");

  QElapsedTimer reloj;
  reloj.start();
  EXPECT_FALSE(marcado->Marcar());
  EXPECT_GE(reloj.elapsed(), 550);
  EXPECT_FALSE(progreso.visible);
  ASSERT_EQ(dialogos.mensajes.size(), 1u);
  EXPECT_EQ(dialogos.mensajes[0].texto,
            "No se pudo conectar con Proveedor de prueba: el marcado tardó demasiado y se abandonó.");
  ASSERT_TRUE(QTest::qWaitFor([&] { return nm->ConexionesActivas().isEmpty(); }, 2000));
  EXPECT_EQ(Llamadas("DeactivateConnection").size(), 1);
}

TEST_F(MarcadoNm, UnCorteDeLineaSeNotaAntesDelPulsoSiguiente) {
  Iniciar();
  Guardar("Proveedor de prueba");
  ASSERT_TRUE(marcado->Marcar());
  Procesar(100);
  ASSERT_TRUE(marcado->EstaConectado());

  const QDBusMessage cortadas = nm->Ordenar("CortarLinea");
  ASSERT_EQ(cortadas.arguments().value(0).toUInt(), 1u);
  QElapsedTimer reloj;
  reloj.start();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !marcado->EstaConectado(); }, 1000));
  EXPECT_LT(reloj.elapsed(), 1000);

  // Colgar una línea que ya no está no le pide nada al servicio.
  marcado->Colgar();
  Procesar();
  EXPECT_TRUE(Llamadas("DeactivateConnection").isEmpty());
}

TEST_F(MarcadoNm, UnPulsoNoEsperaAlServicioAunqueEsteColgado) {
  Iniciar();
  Guardar("Proveedor de prueba");
  ASSERT_TRUE(marcado->Marcar());
  ASSERT_GT(nm->pidServicio(), 0);
  ASSERT_EQ(::kill(static_cast<pid_t>(nm->pidServicio()), SIGSTOP), 0);
  QElapsedTimer reloj;
  reloj.start();
  bool conectado = true;
  for (int i = 0; i < 100; ++i) conectado = conectado && marcado->EstaConectado();
  const qint64 tardanza = reloj.elapsed();
  ::kill(static_cast<pid_t>(nm->pidServicio()), SIGCONT);
  EXPECT_TRUE(conectado);
  EXPECT_LT(tardanza, 50);
}

TEST_F(MarcadoNm, ColgarCierraSoloLaConexionQueAbrio) {
  Iniciar(Opciones(60));  // una red local sin Internet
  const QString cableada = Activada(Guardar("Cableada", "802-3-ethernet"));
  Guardar("Proveedor de prueba");

  ASSERT_TRUE(marcado->Marcar());
  ASSERT_EQ(nm->ConexionesActivas().size(), 2);
  const QString nuestra = nm->ConexionesActivas().last();
  ASSERT_NE(nuestra, cableada);

  marcado->Colgar();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Llamadas("DeactivateConnection").isEmpty(); }, 2000));
  Procesar();
  EXPECT_EQ(Llamadas("DeactivateConnection"), QStringList{nuestra});
  EXPECT_EQ(nm->ConexionesActivas(), QStringList{cableada});
  EXPECT_EQ(nm->Propiedad(cableada, kInterfazActiva, "State").toUInt(), 2u);
  EXPECT_FALSE(marcado->EstaConectado());

  marcado->Colgar();  // colgar otra vez ya no tiene nada que hacer
  Procesar();
  EXPECT_EQ(Llamadas("DeactivateConnection").size(), 1);
}

TEST_F(MarcadoNm, ColgarJustoAntesDeTerminarElProgramaCierraLaLineaIgual) {
  Iniciar();
  Guardar("Proveedor de prueba");
  ASSERT_TRUE(marcado->Marcar());
  const QString nuestra = nm->ConexionesActivas().value(0);
  marcado->Colgar();
  marcado.reset();  // el programa termina enseguida, como al cerrarse la sesión
  EXPECT_TRUE(QTest::qWaitFor([&] { return nm->ConexionesActivas().isEmpty(); }, 2000));
  EXPECT_EQ(Llamadas("DeactivateConnection"), QStringList{nuestra});
}

// NetworkManager se reinicia mientras se mide una conexión: mientras no está vale lo último que se
// supo; cuando vuelve se le pregunta otra vez, por el uuid de la conexión, porque la ruta puede cambiar.
struct Reinicio {
  const char* caso;
  bool vuelveConLaLinea;
  bool colgarMientrasNoEsta;
};

void PrintTo(const Reinicio& reinicio, std::ostream* salida) { *salida << reinicio.caso; }

class ReinicioDelServicio : public MarcadoNm, public ::testing::WithParamInterface<Reinicio> {};

TEST_P(ReinicioDelServicio, MientrasNoEstaValeLoUltimoQueSeSupoYAlVolverSeLePregunta) {
  const Reinicio& caso = GetParam();
  Iniciar();
  Guardar("Proveedor de prueba");
  ASSERT_TRUE(marcado->Marcar());
  const QString rutaVieja = nm->ConexionesActivas().value(0);
  ASSERT_TRUE(nm->PararServicio());
  Procesar(300);
  EXPECT_TRUE(marcado->EstaConectado());
  if (caso.colgarMientrasNoEsta) marcado->Colgar();

  ASSERT_TRUE(nm->ArrancarServicio());
  Procesar(100);  // el servicio toma su nombre antes de anunciar lo que conservó
  EXPECT_EQ(marcado->EstaConectado(), !caso.colgarMientrasNoEsta);
  // El servicio reiniciado numera de nuevo sus conexiones: otra recibe nuestra ruta vieja, y se cae.
  const QString otra = Activada(Guardar("Otra", "802-3-ethernet"));
  ASSERT_EQ(otra, rutaVieja);
  QDBusMessage desactivar = QDBusMessage::createMethodCall(
      NetworkManagerSimulado::kServicio, kRutaGestor, NetworkManagerSimulado::kInterfazGestor, "DeactivateConnection");
  desactivar << QVariant::fromValue(QDBusObjectPath(otra));
  ASSERT_EQ(nm->bus().call(desactivar).type(), QDBusMessage::ReplyMessage);
  Procesar(100);
  EXPECT_EQ(marcado->EstaConectado(), !caso.colgarMientrasNoEsta);

  QString linea;
  if (caso.vuelveConLaLinea) {
    linea = Activada(Guardar("Proveedor de prueba"));  // la línea, con otra ruta
    Ordenar("SetGlobalConnectionState", {70u});
  }
  Procesar(1500);  // pasada la espera a que el servicio anuncie sus conexiones

  if (caso.colgarMientrasNoEsta) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return Llamadas("DeactivateConnection") == QStringList({otra, linea}); }, 2000));
  } else if (caso.vuelveConLaLinea) {
    EXPECT_TRUE(marcado->EstaConectado());
    // Las señales del servicio nuevo llegan al adaptador: un corte se sigue notando.
    Ordenar("CortarLinea");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !marcado->EstaConectado(); }, 1000));
  } else {
    EXPECT_FALSE(marcado->EstaConectado());
    // El programa cuelga; si al final la línea aparece tarde, se cierra entonces.
    marcado->Colgar();
    linea = Activada(Guardar("Proveedor de prueba"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Llamadas("DeactivateConnection") == QStringList({otra, linea}); }, 2000));
  }
}

INSTANTIATE_TEST_SUITE_P(MarcadoNm, ReinicioDelServicio,
                         ::testing::Values(Reinicio{"VuelveConLaLinea", true, false},
                                           Reinicio{"VuelveSinLaLinea", false, false},
                                           Reinicio{"SeCuelgaMientrasNoEsta", true, true}),
                         [](const auto& info) { return std::string(info.param.caso); });

// Lo que el NetworkManager real no hace aquí a pedido: contestar tarde, tardar en contestar la
// primera llamada, o contestar con otros tipos. Para eso queda la simulación.

// Abandonar un marcado cuya activación todavía no respondió: lo que NetworkManager active se
// cierra igual, sea que lo anuncie enseguida (como hace el de verdad) o recién con la respuesta.
struct RespuestaTardia {
  const char* caso;
  bool creaAlResponder;  // la conexión activa aparece recién con la respuesta
  bool desdeElProgreso;  // "Cancelar"; si no, CancelarMarcado, como al terminar el programa
  bool destruirEnseguida;
};

void PrintTo(const RespuestaTardia& caso, std::ostream* salida) { *salida << caso.caso; }

class ActivacionQueRespondeTarde : public MarcadoNm, public ::testing::WithParamInterface<RespuestaTardia> {};

TEST_P(ActivacionQueRespondeTarde, AbandonarElMarcadoCierraLoQueActive) {
  const RespuestaTardia& caso = GetParam();
  Iniciar(Opciones(20, 300));
  Guardar("Proveedor de prueba");
  Ordenar("DemorarRespuesta", {2500u, caso.creaAlResponder});
  if (caso.desdeElProgreso) {
    progreso.alMostrar = [](ProgresoGrabado& cuadro) { QTimer::singleShot(300, [&cuadro] { cuadro.Cancelar(); }); };
  } else {
    QTimer::singleShot(300, [this] { marcado->CancelarMarcado(); });
  }
  QElapsedTimer reloj;
  reloj.start();
  EXPECT_FALSE(marcado->Marcar());
  EXPECT_LT(reloj.elapsed(), 1500);
  EXPECT_TRUE(dialogos.mensajes.empty());
  EXPECT_FALSE(progreso.visible);
  if (caso.destruirEnseguida) {
    marcado.reset();  // el programa termina: el adaptador espera la respuesta y cierra lo que activó
    EXPECT_LT(reloj.elapsed(), 5000);
    if (caso.creaAlResponder) {
      EXPECT_GE(reloj.elapsed(), 2300);
    }
  }
  // Cuando por fin llega la respuesta, no queda nada abierto.
  Procesar(caso.destruirEnseguida ? 200 : 2800);
  EXPECT_TRUE(QTest::qWaitFor([&] { return nm->ConexionesActivas().isEmpty(); }, 3000))
      << nm->ConexionesActivas().join(", ").toStdString();
  EXPECT_EQ(EstadoGlobal(), 20u);
  EXPECT_FALSE(Llamadas("DeactivateConnection").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(MarcadoNm, ActivacionQueRespondeTarde,
                         ::testing::Values(RespuestaTardia{"AnunciadaEnseguidaYCancelada", false, true, false},
                                           RespuestaTardia{"AnunciadaEnseguidaYElProgramaTermina", false, false, true},
                                           RespuestaTardia{"CreadaConLaRespuestaYCancelada", true, true, false},
                                           RespuestaTardia{"CreadaConLaRespuestaYElProgramaTermina", true, false,
                                                           true}),
                         [](const auto& info) { return std::string(info.param.caso); });

// Cuando la aplicación termina su bucle (QCoreApplication::quit, como hace el programa ante una
// señal), cada exec anidado vuelve enseguida: las esperas del marcado deben terminar, no girar.
// `pausarServicio`: el servicio no contesta ni la primera llamada del marcado.
void SalirDuranteElMarcado(MarcadoNetworkManager& marcado, NetworkManagerSimulado& nm, bool pausarServicio) {
  bool resultado = true;
  bool volvio = false;
  QElapsedTimer reloj;
  if (pausarServicio) {
    ASSERT_EQ(::kill(static_cast<pid_t>(nm.pidServicio()), SIGSTOP), 0);
  }
  QTimer::singleShot(0, [&] {
    reloj.start();
    resultado = marcado.Marcar();
    volvio = true;
  });
  QTimer::singleShot(300, [] { QCoreApplication::quit(); });
  QTimer::singleShot(3000, [] { QCoreApplication::exit(1); });  // por si no volviera
  std::clock_t cpu = std::clock();
  QCoreApplication::exec();
  cpu = std::clock() - cpu;
  const qint64 tardo = reloj.elapsed();
  if (pausarServicio) ::kill(static_cast<pid_t>(nm.pidServicio()), SIGCONT);
  EXPECT_TRUE(volvio);
  EXPECT_FALSE(resultado);
  EXPECT_LT(tardo, 1500);
  EXPECT_LT(static_cast<double>(cpu) / CLOCKS_PER_SEC, 1.0);  // sin girar en vano
}

TEST_F(MarcadoNm, SalirDeLaAplicacionMientrasSeEsperaLaConexionTerminaEnseguidaYLaCierra) {
  Iniciar();
  Guardar("Proveedor de prueba");
  ResultadoDelMarcado("trabarse");
  SalirDuranteElMarcado(*marcado, *nm, false);
  EXPECT_TRUE(dialogos.mensajes.empty());
  marcado.reset();
  EXPECT_TRUE(QTest::qWaitFor([&] { return nm->ConexionesActivas().isEmpty(); }, 2000));
  EXPECT_EQ(Llamadas("DeactivateConnection").size(), 1);
}

TEST_F(MarcadoNm, SalirDeLaAplicacionMientrasElServicioNoContestaNiLaPrimeraLlamada) {
  Iniciar();
  Guardar("Proveedor de prueba");
  SalirDuranteElMarcado(*marcado, *nm, true);
  EXPECT_TRUE(dialogos.mensajes.empty());
  EXPECT_TRUE(progreso.mostrados.empty());
  marcado.reset();
  Procesar(500);
  EXPECT_TRUE(Llamadas("ActivateConnection").isEmpty());
  EXPECT_TRUE(nm->ConexionesActivas().isEmpty());
}

// Un servicio que contesta con otros tipos que los de NetworkManager, llamada por llamada: un aviso
// claro, o esa conexión se deja de lado; nunca una caída.
enum class Despues { Falla, MarcaLaOtra, Marca, Cuelga };

struct RespuestaEquivocada {
  const char* caso;
  const char* destino;  // gestor, ajustes, conexion, activa, o "Rara": solo esa conexión
  const char* metodo;
  const char* tipo;
  Despues despues;
  const char* aviso;
};

void PrintTo(const RespuestaEquivocada& caso, std::ostream* salida) { *salida << caso.caso; }

class ServicioQueRespondeMal : public MarcadoNm, public ::testing::WithParamInterface<RespuestaEquivocada> {};

const char kInesperada[] =
    "No se puede conectar: el servicio de conexiones de red (NetworkManager) respondió de una forma inesperada.";

TEST_P(ServicioQueRespondeMal, DaUnAvisoClaroODejaDeLadoLaConexionSinCaer) {
  const RespuestaEquivocada& caso = GetParam();
  nm = std::make_unique<NetworkManagerSimulado>(Opciones(20, 100));
  ASSERT_TRUE(nm->error().isEmpty()) << nm->error().toStdString();
  Guardar("Buena", "gsm", 1600000000);
  const QString rara = Guardar("Rara", "gsm", 1700000000);
  const bool soloLaRara = std::string(caso.destino) == "Rara";
  const QString destino = soloLaRara ? rara : QString::fromLatin1(caso.destino);
  if (std::string(caso.destino) == "activa") Ordenar("AnunciarActivas", {false});  // así se leen con GetAll
  Ordenar("ResponderMal", {destino, QString::fromLatin1(caso.metodo), QString::fromLatin1(caso.tipo)});
  // El adaptador nace con el servicio ya así: también su primera lectura, al construirse.
  marcado = std::make_unique<MarcadoNetworkManager>(dialogos, progreso, nm->NuevaConexion(), PlazosCortos(20s));
  Procesar(100);

  const bool marco = marcado->Marcar();
  switch (caso.despues) {
    case Despues::Falla:
      EXPECT_FALSE(marco);
      ASSERT_EQ(dialogos.mensajes.size(), 1u);
      EXPECT_EQ(dialogos.mensajes[0].texto, caso.aviso);
      EXPECT_FALSE(marcado->EstaConectado());
      break;
    case Despues::MarcaLaOtra:
      EXPECT_TRUE(marco) << (dialogos.mensajes.empty() ? "" : dialogos.mensajes[0].texto);
      EXPECT_EQ(progreso.mostrados, std::vector<std::string>{"Conectando con Buena…"});
      break;
    case Despues::Marca:
      EXPECT_TRUE(marco) << (dialogos.mensajes.empty() ? "" : dialogos.mensajes[0].texto);
      EXPECT_TRUE(marcado->EstaConectado());
      break;
    case Despues::Cuelga:
      ASSERT_TRUE(marco);
      marcado->Colgar();
      Procesar();
      EXPECT_EQ(Llamadas("DeactivateConnection").size(), 1);
      EXPECT_TRUE(dialogos.mensajes.empty());
      break;
  }
  marcado.reset();
}

INSTANTIATE_TEST_SUITE_P(
    MarcadoNm, ServicioQueRespondeMal,
    ::testing::Values(
        RespuestaEquivocada{"EstadoComoTexto", "gestor", "Get", "s", Despues::Falla, kInesperada},
        RespuestaEquivocada{"EstadoComoVarianteDeTextos", "gestor", "Get", "v:as", Despues::Falla, kInesperada},
        RespuestaEquivocada{"ListaComoDiccionario", "ajustes", "ListConnections", "a{sv}", Despues::Falla, kInesperada},
        RespuestaEquivocada{"ListaComoTexto", "ajustes", "ListConnections", "s", Despues::Falla, kInesperada},
        RespuestaEquivocada{"AjustesComoDiccionarioSimple", "conexion", "GetSettings", "a{sv}", Despues::Falla,
                            kInesperada},
        RespuestaEquivocada{"AjustesComoDiccionarioDeEnteros", "conexion", "GetSettings", "a{sai}", Despues::Falla,
                            kInesperada},
        RespuestaEquivocada{"AjustesConCamposDeOtroTipo", "conexion", "GetSettings", "a{sa{sv}}", Despues::Falla,
                            kInesperada},
        RespuestaEquivocada{"UnaConexionConAjustesRarosSeDejaDeLado", "Rara", "GetSettings", "a{sai}",
                            Despues::MarcaLaOtra, ""},
        RespuestaEquivocada{"ActivacionComoTexto", "gestor", "ActivateConnection", "s", Despues::Falla,
                            "No se pudo conectar con Rara: NetworkManager respondió de una forma inesperada."},
        RespuestaEquivocada{"ActivacionSinRespuesta", "gestor", "ActivateConnection", "", Despues::Falla,
                            "No se pudo conectar con Rara: NetworkManager respondió de una forma inesperada."},
        RespuestaEquivocada{"ConexionActivaComoTexto", "activa", "GetAll", "s", Despues::Marca, ""},
        RespuestaEquivocada{"ConexionActivaComoDiccionarioDeEnteros", "activa", "GetAll", "a{sai}", Despues::Marca, ""},
        RespuestaEquivocada{"DesactivacionComoTexto", "gestor", "DeactivateConnection", "s", Despues::Cuelga, ""}),
    [](const auto& info) { return std::string(info.param.caso); });

TEST_F(MarcadoNm, SenalesConOtrosTiposNoCambianNadaNiHacenCaer) {
  Iniciar();
  Guardar("Proveedor de prueba");
  ASSERT_TRUE(marcado->Marcar());
  const QString nuestra = nm->ConexionesActivas().value(0);
  ASSERT_FALSE(nuestra.isEmpty());
  Ordenar("EmitirSenalesDeOtrosTipos", {QVariant::fromValue(QDBusObjectPath(nuestra))});
  Procesar(300);
  EXPECT_TRUE(marcado->EstaConectado());
  // Las señales buenas siguen llegando.
  nm->Ordenar("CortarLinea");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !marcado->EstaConectado(); }, 1000));
}

TEST_F(MarcadoNm, AlVolverElServicioConRespuestasDeOtrosTiposNoCaeYDaLaLineaPorTerminada) {
  Iniciar();
  Guardar("Proveedor de prueba");
  ASSERT_TRUE(marcado->Marcar());
  ASSERT_TRUE(nm->PararServicio());
  ASSERT_TRUE(nm->ArrancarServicio());
  // El servicio nuevo contesta mal lo que el adaptador le pregunta para encontrar su conexión.
  Ordenar("ResponderMal", {"gestor", "Get", "v:a{sv}"});
  Ordenar("ResponderMal", {"activa", "GetAll", "s"});
  // Cada cambio de las conexiones activas lo hace volver a buscar.
  Activada(Guardar("Proveedor de prueba"));
  Procesar(300);
  EXPECT_TRUE(marcado->EstaConectado());  // hasta que vence la espera, vale lo último
  EXPECT_TRUE(QTest::qWaitFor([&] { return !marcado->EstaConectado(); }, 3000));
  marcado->Colgar();
  Procesar();
}

}  // namespace
