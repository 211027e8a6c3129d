// SPDX-License-Identifier: GPL-3.0-or-later
// Lo que cuesta el medidor con los adaptadores de verdad: NetworkManager simulado en un bus privado,
// la ventana principal bajo Xvfb con un área de notificación, QTimer, reloj, configuración regional
// y disco reales. Mide el tiempo de CPU de todo el proceso conectado (con la ventana a la vista y
// oculta en el área de notificación) y desconectado, cuenta las veces que el proceso se despierta
// desconectado (recién arrancado y después de cortar), y para comparar mide en el mismo proceso lo que cuesta un QTimer
// de un segundo sin nada que hacer y un simple poll() de un segundo.
//
//   bench_medidor [--segundos=60] [--segundos-extra=20]     imprime una línea JSON

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <poll.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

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
};

// Atiende eventos durante `segundos` y cuenta lo que gastó todo el proceso.
Ventana Medir(int segundos, const int& pulsos) {
  const int pulsosAntes = pulsos;
  // La cuenta de despertares primero: leer /proc cuesta más que varios pulsos y no es de la ventana.
  const auto despertares = Despertares();
  const double cpu = CpuMs();
  QElapsedTimer reloj;
  reloj.start();
  Esperar(segundos * 1000);
  const double cpuDespues = CpuMs();
  return {cpuDespues - cpu, DespertaresDesde(despertares), static_cast<double>(reloj.elapsed()) / 1e3,
          pulsos - pulsosAntes};
}

// Lo que una ventana gastó de más por pulso frente a la desconectada, a igual duración.
double MsPorPulso(const Ventana& v, const Ventana& base) {
  if (v.pulsos <= 0) return -1;
  return (v.cpuMs - base.cpuMs * v.segundos / base.segundos) / v.pulsos;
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
  int extra = 20;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--segundos=", 11) == 0) segundos = std::atoi(argv[i] + 11);
    if (std::strncmp(argv[i], "--segundos-extra=", 17) == 0) extra = std::atoi(argv[i] + 17);
  }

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
  RelojQt reloj;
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
  const Ventana arranque = Medir(segundos, ningunPulso);

  DentroDelPulso dentro(ventana.Temporizador());
  const auto etiqueta = [&ventana](const char* nombre) { return ventana.findChild<QLabel*>(QLatin1String(nombre)); };
  QTest::mouseClick(etiqueta("lblConectar"), Qt::LeftButton);
  if (!ventana.Temporizador().isActive()) return Fallar("no se conectó");
  Esperar(3000);  // los primeros pulsos, con sus cachés de letras y textos

  dentro.totalMs = 0;
  dentro.pulsos = 0;
  const Ventana visible = Medir(segundos, dentro.pulsos);
  const double dentroMs = dentro.pulsos > 0 ? dentro.totalMs / dentro.pulsos : -1;

  // "_": oculta en el área de notificación, como pasa el día.
  QTest::mouseClick(etiqueta("lblControlMin"), Qt::LeftButton);
  Esperar(1500);
  if (ventana.isVisible()) return Fallar("la ventana no se ocultó");
  // Como el piso: con un contador de pulsos y nada más de la medición.
  dentro.Soltar(ventana.Temporizador());
  int pulsosOculta = 0;
  const auto contar = QObject::connect(&ventana.Temporizador(), &QTimer::timeout, [&pulsosOculta] { ++pulsosOculta; });
  const Ventana oculta = Medir(extra, pulsosOculta);
  QObject::disconnect(contar);

  ventana.Mostrar();
  Esperar(500);
  const std::string tiempo = etiqueta("lblTiempo")->text().toStdString();
  QTest::mouseClick(etiqueta("lblCortar"), Qt::LeftButton);
  Esperar(2000);  // lo que queda del corte en el bus
  if (ventana.Temporizador().isActive()) return Fallar("el temporizador sigue activo tras cortar");
  QStringList cuales;
  const int activos = TemporizadoresActivos(&marcado, cuales);
  const bool registrado = QFile(carpeta.filePath(QStringLiteral("activity.log"))).size() > 0;

  const Ventana desconectado = Medir(segundos, dentro.pulsos);

  // Los pisos: un QTimer de un segundo que no hace nada, en este mismo proceso, y un poll().
  int vacios = 0;
  QTimer vacio;
  vacio.setTimerType(Qt::PreciseTimer);
  vacio.setInterval(1000);
  QObject::connect(&vacio, &QTimer::timeout, [&vacios] { ++vacios; });
  vacio.start();
  Esperar(1500);
  const Ventana piso = Medir(extra, vacios);
  vacio.stop();
  const double antesDelPoll = CpuMs();
  const int polls = std::max(1, extra / 2);
  for (int i = 0; i < polls; ++i) ::poll(nullptr, 0, 1000);
  const double pollMs = (CpuMs() - antesDelPoll) / polls;

  std::printf(
      "{\"segundos\": %d, \"pulsos\": %d, \"ms_por_pulso\": %.4f, \"cpu_conectado_ms\": %.3f, "
      "\"despertares_conectado\": %ld, \"ms_dentro_del_pulso\": %.4f, "
      "\"segundos_oculta\": %.1f, \"pulsos_oculta\": %d, \"ms_por_pulso_oculta\": %.4f, \"despertares_oculta\": %ld, "
      "\"cpu_desconectado_ms\": %.3f, \"segundos_desconectado\": %.1f, \"despertares_desconectado\": %ld, "
      "\"temporizadores_desconectado\": %d, \"cuales\": \"%s\", \"ms_por_pulso_vacio\": %.4f, \"ms_por_poll\": %.4f, "
      "\"registro_escrito\": %s, \"ultimo_tiempo\": \"%s\", \"segundos_arranque\": %.1f, "
      "\"despertares_arranque\": %ld, \"cpu_arranque_ms\": %.3f}\n",
      segundos, visible.pulsos, MsPorPulso(visible, desconectado), visible.cpuMs, visible.despertares, dentroMs,
      oculta.segundos, oculta.pulsos, MsPorPulso(oculta, desconectado), oculta.despertares, desconectado.cpuMs,
      desconectado.segundos, desconectado.despertares, activos, qPrintable(cuales.join(u',')),
      MsPorPulso(piso, desconectado), pollMs, registrado ? "true" : "false", tiempo.c_str(), arranque.segundos,
      arranque.despertares, arranque.cpuMs);
  return 0;
}
