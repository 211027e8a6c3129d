// SPDX-License-Identifier: GPL-3.0-or-later
// Lo que cuesta el medidor con los adaptadores de verdad: NetworkManager simulado en un bus privado,
// la ventana principal bajo Xvfb con un área de notificación, QTimer, configuración regional y disco
// reales. Mide el tiempo de CPU de todo el proceso conectado (con la ventana a la vista y oculta en el
// área de notificación) y desconectado, y cuenta las veces que el proceso se despierta desconectado
// (recién arrancado y después de cortar). Los pisos se miden en el mismo proceso y por turnos con la
// ventana (vacío, ventana, vacío, ventana…, sumados por clase), para que lo que cambie la máquina
// durante la corrida toque a todos por igual: un QTimer de un segundo sin nada que hacer; con la
// ventana a la vista, una etiqueta sola con la letra de lblTiempo que cambia una cifra cada segundo y
// esa etiqueta repintada sin cambios; oculta, el QTimer vacío que solo cambia el tooltip del ícono.
// Al final, un simple poll() de un segundo.
//
//   bench_medidor [--segundos=60] [--ventana=10] [--vueltas=3]     imprime una línea JSON

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <poll.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "arranque.h"
#include "dialogos_qt.h"
#include "disco_del_sistema.h"
#include "estado.h"
#include "frm_main.h"
#include "marcado_nm.h"
#include "network_manager_simulado.h"
#include "programa_qt.h"
#include "progreso_qt.h"
#include "puertos.h"
#include "regional_qt.h"
#include "reloj_qt.h"
#include "temporizador_qt.h"
#include "transporte_x.h"
#include "tray.h"
#include "xvfb.h"

namespace {

double Ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

// Usuario y sistema, de todos los hilos.
double CpuMs() {
  rusage uso{};
  ::getrusage(RUSAGE_SELF, &uso);
  return Ms(uso.ru_utime) + Ms(uso.ru_stime);
}

// Las veces que cada hilo del proceso se durmió y volvió a despertar, por hilo: los hilos que Qt
// crea y termina en el camino no deben restar.
std::map<QString, long> Despertares() {
  std::map<QString, long> hilos;
  QDir tareas(QStringLiteral("/proc/self/task"));
  for (const QString& tarea : tareas.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    std::ifstream estado(tareas.filePath(tarea + QStringLiteral("/status")).toStdString());
    std::string linea;
    while (std::getline(estado, linea)) {
      if (linea.rfind("voluntary_ctxt_switches:", 0) == 0)
        hilos[tarea] = std::atol(linea.c_str() + linea.find(':') + 1);
    }
  }
  return hilos;
}

// Sin la medición misma: el hilo de la ventana, que lee la cuenta despierto, se duerme una vez al
// empezar la ventana (eso cuenta un cambio) y lo despierta al final el reloj de Esperar (eso no).
long DespertaresDesde(const std::map<QString, long>& antes) {
  long total = 0;
  for (const auto& [hilo, cuenta] : Despertares()) {
    const auto previo = antes.find(hilo);
    total += cuenta - (previo == antes.end() ? 0 : previo->second);
  }
  return std::max(0L, total - 1);
}

void Esperar(int ms) {
  QEventLoop bucle;
  QTimer::singleShot(ms, Qt::PreciseTimer, &bucle, &QEventLoop::quit);
  bucle.exec();
}

// Los temporizadores de Qt registrados en los objetos del programa (ventanas, adaptador).
int TemporizadoresActivos(QObject* marcado, QStringList& cuales) {
  QObjectList objetos{qApp, marcado};
  for (QWidget* w : QApplication::topLevelWidgets()) objetos << w;
  QObjectList todos;
  for (QObject* o : objetos) {
    todos << o;
    todos << o->findChildren<QObject*>();
  }
  int activos = 0;
  for (QObject* o : todos) {
    const auto registrados = QAbstractEventDispatcher::instance()->registeredTimers(o);
    if (registrados.isEmpty()) continue;
    activos += static_cast<int>(registrados.size());
    cuales << (o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName());
  }
  return activos;
}

struct Ventana {
  double cpuMs = 0;
  long despertares = 0;
  double segundos = 0;
  int pulsos = 0;

  Ventana& operator+=(const Ventana& otra) {
    cpuMs += otra.cpuMs;
    despertares += otra.despertares;
    segundos += otra.segundos;
    pulsos += otra.pulsos;
    return *this;
  }
};

// Atiende eventos durante `ms` y cuenta lo que gastó todo el proceso.
Ventana Medir(int ms, const int& pulsos) {
  const int pulsosAntes = pulsos;
  // La cuenta de despertares primero: leer /proc cuesta más que varios pulsos y no es de la ventana.
  const auto despertares = Despertares();
  const double cpu = CpuMs();
  QElapsedTimer reloj;
  reloj.start();
  Esperar(ms);
  const double cpuDespues = CpuMs();
  return {cpuDespues - cpu, DespertaresDesde(despertares), static_cast<double>(reloj.elapsed()) / 1e3,
          pulsos - pulsosAntes};
}

// Lo que una ventana gastó de más por pulso frente a la desconectada, a igual duración.
double MsPorPulso(const Ventana& v, const Ventana& base) {
  if (v.pulsos <= 0) return -1;
  return (v.cpuMs - base.cpuMs * v.segundos / base.segundos) / v.pulsos;
}

// Una clase de ventana de las que se turnan: qué se pone en marcha, qué se detiene, sus pulsos.
struct Turno {
  std::function<void()> empezar;
  std::function<void()> terminar;
  const int* pulsos = nullptr;
  Ventana suma;
  std::vector<Ventana> vueltas;
};

// Cada vuelta mide una ventana de cada clase, en orden. Cada ventana empieza medio segundo después de
// poner en marcha su temporizador y termina medio segundo después de su último pulso: ningún pulso
// cae en el borde, donde el fin de la ventana y el pulso se disputarían el despertar.
void Turnarse(std::vector<Turno*> turnos, int vueltas, int ventanaMs) {
  for (int v = 0; v < vueltas; ++v) {
    for (Turno* turno : turnos) {
      turno->empezar();
      Esperar(500);
      const Ventana medida = Medir(ventanaMs, *turno->pulsos);
      turno->terminar();
      turno->suma += medida;
      turno->vueltas.push_back(medida);
    }
  }
}

// El cociente de cada vuelta, para ver cuánto se mueven entre sí (el informe usa el de las sumas).
std::string Cocientes(const Turno& turno, const Turno& piso, const Ventana& base) {
  std::string texto = "[";
  for (size_t i = 0; i < turno.vueltas.size(); ++i) {
    char cifra[32];
    std::snprintf(cifra, sizeof cifra, "%s%.4f", i == 0 ? "" : ", ",
                  MsPorPulso(turno.vueltas[i], base) / MsPorPulso(piso.vueltas[i], base));
    texto += cifra;
  }
  return texto + "]";
}

// El reloj del sistema, detenido mientras se miden los pisos: al volver, el medidor encuentra justo
// un segundo más en su primer pulso, no los segundos que pasaron detenido.
class RelojDetenible final : public Reloj {
 public:
  FechaHora Ahora() override { return real_.Ahora(); }
  std::chrono::milliseconds Monotono() override { return detenido_ ? *detenido_ : real_.Monotono() - desfase_; }
  void Detener() { detenido_ = Monotono(); }
  // Anda otra vez desde `desde`.
  void Seguir(std::chrono::milliseconds desde) {
    desfase_ = real_.Monotono() - desde;
    detenido_.reset();
  }

 private:
  RelojQt real_;
  std::chrono::milliseconds desfase_{0};
  std::optional<std::chrono::milliseconds> detenido_;
};

// Un temporizador preciso de un segundo que cuenta sus pulsos y hace `que` en cada uno.
class Piso final {
 public:
  explicit Piso(std::function<void()> que = {}) : que_(std::move(que)) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1000);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (que_) que_();
      ++pulsos;
    });
  }
  Turno ComoTurno() {
    return Turno{[this] { timer_.start(); }, [this] { timer_.stop(); }, &pulsos, {}, {}};
  }
  int pulsos = 0;

 private:
  QTimer timer_;
  std::function<void()> que_;
};

// Cambia la última cifra del texto: la letra cambia un dígito por vez, como el reloj del medidor.
QString OtraCifra(QString texto, int n) {
  for (qsizetype i = texto.size() - 1; i >= 0; --i) {
    if (texto[i].isDigit()) {
      texto[i] = QChar(static_cast<char16_t>(u'0' + n % 10));
      break;
    }
  }
  return texto;
}

double CpuDelHiloMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// El tiempo de CPU del hilo de la ventana desde que llega el evento del temporizador hasta que
// PulsoMedidor volvió (la pintura que pide va después): lo del medidor mismo.
class DentroDelPulso final : public QObject {
 public:
  explicit DentroDelPulso(QTimer& tmrTiempo) {
    tmrTiempo.installEventFilter(this);
    // Conectado después que la ventana: corre cuando PulsoMedidor ya terminó.
    connect(&tmrTiempo, &QTimer::timeout, this, [this] {
      totalMs += CpuDelHiloMs() - inicioMs_;
      ++pulsos;
    });
  }
  double totalMs = 0;
  int pulsos = 0;

  // Sin el filtro ni la conexión: lo que se mida después no paga los dos relojes de hilo por pulso.
  void Soltar(QTimer& tmrTiempo) {
    tmrTiempo.removeEventFilter(this);
    disconnect(&tmrTiempo, nullptr, this, nullptr);
  }

 protected:
  bool eventFilter(QObject*, QEvent* evento) override {
    if (evento->type() == QEvent::Timer) inicioMs_ = CpuDelHiloMs();
    return false;
  }

 private:
  double inicioMs_ = 0;
};

int Fallar(const char* motivo) {
  std::fprintf(stderr, "bench_medidor: %s\n", motivo);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int segundos = 60;
  int ventanaS = 10;
  int vueltas = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--segundos=", 11) == 0) segundos = std::atoi(argv[i] + 11);
    if (std::strncmp(argv[i], "--ventana=", 10) == 0) ventanaS = std::atoi(argv[i] + 10);
    if (std::strncmp(argv[i], "--vueltas=", 10) == 0) vueltas = std::atoi(argv[i] + 10);
  }
  const int ventanaMs = ventanaS * 1000;

  XvfbServer x;
  if (!x.Start("1024x768x24") || !x.StartTray()) return Fallar("no arrancó Xvfb o trayer");
  qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  SinMemoriaCompartidaDeX transporte;  // como main.cpp
  QApplication aplicacion(argc, argv);
  transporte.Soltar();

  NetworkManagerSimulado::Opciones opciones;
  opciones.conexion = QStringLiteral("Movistar");
  NetworkManagerSimulado nm(opciones);
  if (!nm.error().isEmpty()) return Fallar(qPrintable(nm.error()));

  QTemporaryDir carpeta;
  {
    QFile tarifa(carpeta.filePath(QStringLiteral("net.cfg")));
    if (!tarifa.open(QIODevice::WriteOnly) || tarifa.write("0.0125,0.0118\r\n") < 0)
      return Fallar("no se escribió net.cfg");
  }

  EstadoSesion estado;
  frmMain ventana(estado);
  DialogosQt dialogos;
  ProgresoQt progreso(&ventana);
  MarcadoNetworkManager marcado(dialogos, progreso, nm.NuevaConexion());
  TemporizadorQt temporizador(ventana.Temporizador());
  RelojDetenible reloj;
  RegionalQt regional(QLocale(QLocale::Spanish, QLocale::Argentina));
  DiscoDelSistema disco;
  ProgramaQt programa;
  Puertos puertos{marcado, temporizador, dialogos, reloj, regional, disco, programa};
  ventana.Usar(puertos);
  ventana.Cargar(Directorios{carpeta.path().toStdString(), std::string()});
  dialogos.FijarPadre(&ventana);
  ventana.show();
  Esperar(1500);  // la ventana y el icono en pantalla
  if (!ventana.Icono().HayAreaDeNotificacion()) return Fallar("no hay área de notificación");

  // Recién arrancado y sin conectar, como queda el programa la mayor parte del día.
  int ningunPulso = 0;
  const Ventana arranque = Medir(segundos * 1000, ningunPulso);

  DentroDelPulso dentro(ventana.Temporizador());
  const auto etiqueta = [&ventana](const char* nombre) { return ventana.findChild<QLabel*>(QLatin1String(nombre)); };
  QTest::mouseClick(etiqueta("lblConectar"), Qt::LeftButton);
  if (!ventana.Temporizador().isActive()) return Fallar("no se conectó");
  // Los primeros pulsos, con sus cachés de letras y textos: doce, para que cada cifra haya pasado por
  // el último lugar del reloj y Qt tenga ya su dibujo (cargar una letra cuesta más que varios pulsos).
  Esperar(12000);

  // El medidor, detenido entre sus turnos con el reloj que ve: sigue desde su último segundo contado.
  QTimer& tmrTiempo = ventana.Temporizador();
  const auto detenerMedidor = [&] {
    tmrTiempo.stop();
    reloj.Detener();
  };
  const auto seguirMedidor = [&] {
    const int64_t contados = int64_t{estado.intHoras} * 3600 + int64_t{estado.intMinutos} * 60 + estado.intSegundos;
    reloj.Seguir(estado.durComienzoMonotono + std::chrono::milliseconds(contados * 1000));
    tmrTiempo.start();
  };
  detenerMedidor();

  // Con la ventana a la vista: el QTimer vacío, el medidor, y una etiqueta sola en otra ventana, con
  // la letra, el tamaño y la alineación de lblTiempo, que cambia una cifra cada segundo o se repinta
  // sin cambios.
  QLabel* lblTiempo = etiqueta("lblTiempo");
  QLabel sola(lblTiempo->text());
  sola.setFont(lblTiempo->font());
  sola.setAlignment(lblTiempo->alignment());
  sola.resize(lblTiempo->size());
  sola.move(ventana.frameGeometry().right() + 40, ventana.frameGeometry().bottom() + 40);
  sola.show();
  Esperar(1000);
  Piso vacio;
  Piso cambiada([&sola, n = 0]() mutable { sola.setText(OtraCifra(sola.text(), ++n)); });
  Piso repintada([&sola] { sola.update(); });
  Turno turnoVacio = vacio.ComoTurno();
  Turno turnoVisible{seguirMedidor, detenerMedidor, &dentro.pulsos, {}, {}};
  Turno turnoCambiada = cambiada.ComoTurno();
  Turno turnoRepintada = repintada.ComoTurno();
  dentro.totalMs = 0;
  dentro.pulsos = 0;
  Turnarse({&turnoVacio, &turnoVisible, &turnoCambiada, &turnoRepintada}, vueltas, ventanaMs);
  const double dentroMs = dentro.pulsos > 0 ? dentro.totalMs / dentro.pulsos : -1;
  sola.hide();

  // "_": oculta en el área de notificación, como pasa el día.
  seguirMedidor();
  QTest::mouseClick(etiqueta("lblControlMin"), Qt::LeftButton);
  Esperar(1500);
  if (ventana.isVisible()) return Fallar("la ventana no se ocultó");
  detenerMedidor();
  // Como el piso: con un contador de pulsos y nada más de la medición.
  dentro.Soltar(tmrTiempo);
  int pulsosOculta = 0;
  const auto contar = QObject::connect(&tmrTiempo, &QTimer::timeout, [&pulsosOculta] { ++pulsosOculta; });
  auto* icono = ventana.Icono().findChild<QSystemTrayIcon*>();
  if (icono == nullptr) return Fallar("no se encontró el QSystemTrayIcon del ícono");
  Piso conTooltip([icono, n = 0]() mutable { icono->setToolTip(OtraCifra(icono->toolTip(), ++n)); });
  Turno turnoVacioOculta = vacio.ComoTurno();
  Turno turnoOculta{seguirMedidor, detenerMedidor, &pulsosOculta, {}, {}};
  Turno turnoTooltip = conTooltip.ComoTurno();
  Turnarse({&turnoVacioOculta, &turnoOculta, &turnoTooltip}, vueltas, ventanaMs);
  QObject::disconnect(contar);
  seguirMedidor();

  ventana.Mostrar();
  Esperar(500);
  const std::string tiempo = etiqueta("lblTiempo")->text().toStdString();
  QTest::mouseClick(etiqueta("lblCortar"), Qt::LeftButton);
  Esperar(2000);  // lo que queda del corte en el bus
  if (ventana.Temporizador().isActive()) return Fallar("el temporizador sigue activo tras cortar");
  QStringList cuales;
  const int activos = TemporizadoresActivos(&marcado, cuales);
  const bool registrado = QFile(carpeta.filePath(QStringLiteral("activity.log"))).size() > 0;

  const Ventana desconectado = Medir(segundos * 1000, dentro.pulsos);

  // Un poll() de un segundo, lo menos que cuesta despertar aquí.
  const double antesDelPoll = CpuMs();
  const int polls = std::max(1, ventanaS);
  for (int i = 0; i < polls; ++i) ::poll(nullptr, 0, 1000);
  const double pollMs = (CpuMs() - antesDelPoll) / polls;

  const auto porPulso = [&desconectado](const Turno& t) { return MsPorPulso(t.suma, desconectado); };
  std::printf(
      "{\"ventana_s\": %d, \"vueltas\": %d, \"segundos\": %.1f, \"pulsos\": %d, \"ms_por_pulso\": %.4f, "
      "\"cpu_conectado_ms\": %.3f, \"despertares_conectado\": %ld, \"ms_dentro_del_pulso\": %.4f, "
      "\"ms_por_pulso_vacio\": %.4f, \"pulsos_vacio\": %d, \"ms_por_pulso_etiqueta\": %.4f, "
      "\"despertares_etiqueta\": %ld, \"ms_por_pulso_repintada\": %.4f, "
      "\"cocientes_visible\": %s, \"cocientes_etiqueta\": %s, \"cocientes_repintada\": %s, "
      "\"segundos_oculta\": %.1f, \"pulsos_oculta\": %d, \"ms_por_pulso_oculta\": %.4f, \"despertares_oculta\": %ld, "
      "\"ms_por_pulso_vacio_oculta\": %.4f, \"pulsos_vacio_oculta\": %d, \"despertares_vacio_oculta\": %ld, "
      "\"ms_por_pulso_tooltip\": %.4f, \"cocientes_oculta\": %s, \"cocientes_tooltip\": %s, "
      "\"cpu_desconectado_ms\": %.3f, \"segundos_desconectado\": %.1f, \"despertares_desconectado\": %ld, "
      "\"temporizadores_desconectado\": %d, \"cuales\": \"%s\", \"ms_por_poll\": %.4f, "
      "\"registro_escrito\": %s, \"ultimo_tiempo\": \"%s\", \"segundos_arranque\": %.1f, "
      "\"despertares_arranque\": %ld, \"cpu_arranque_ms\": %.3f}\n",
      ventanaS, vueltas, turnoVisible.suma.segundos, turnoVisible.suma.pulsos, porPulso(turnoVisible),
      turnoVisible.suma.cpuMs, turnoVisible.suma.despertares, dentroMs, porPulso(turnoVacio), turnoVacio.suma.pulsos,
      porPulso(turnoCambiada), turnoCambiada.suma.despertares, porPulso(turnoRepintada),
      Cocientes(turnoVisible, turnoVacio, desconectado).c_str(),
      Cocientes(turnoCambiada, turnoVacio, desconectado).c_str(),
      Cocientes(turnoRepintada, turnoVacio, desconectado).c_str(), turnoOculta.suma.segundos, turnoOculta.suma.pulsos,
      porPulso(turnoOculta), turnoOculta.suma.despertares, porPulso(turnoVacioOculta), turnoVacioOculta.suma.pulsos,
      turnoVacioOculta.suma.despertares, porPulso(turnoTooltip),
      Cocientes(turnoOculta, turnoVacioOculta, desconectado).c_str(),
      Cocientes(turnoTooltip, turnoVacioOculta, desconectado).c_str(), desconectado.cpuMs, desconectado.segundos,
      desconectado.despertares, activos, qPrintable(cuales.join(u',')), pollMs, registrado ? "true" : "false",
      tiempo.c_str(), arranque.segundos, arranque.despertares, arranque.cpuMs);
  return 0;
}
