// Lo que cuesta el medidor con los adaptadores de verdad: NetworkManager simulado en un bus privado,
// la ventana principal bajo Xvfb con un área de notificación, QTimer, reloj, configuración regional
// y disco reales. Mide el tiempo de CPU de todo el proceso durante una ventana conectada y durante
// otra igual ya desconectada, y cuenta las veces que el proceso se despierta en esta última.
//
//   bench_medidor [--segundos=60]     imprime una línea JSON

#include <QApplication>
#include <QAbstractEventDispatcher>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "dialogos_qt.h"
#include "estado.h"
#include "frm_main.h"
#include "marcado_nm.h"
#include "mock_network_manager.h"
#include "puertos.h"
#include "regional_qt.h"
#include "servicios_qt.h"
#include "sistema.h"
#include "xvfb.h"

namespace {

double CpuMs() {
  rusage uso{};
  ::getrusage(RUSAGE_SELF, &uso);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(uso.ru_utime) + ms(uso.ru_stime);
}

// Las veces que los hilos del proceso se durmieron y despertaron, sumadas.
long Despertares() {
  long total = 0;
  QDir tareas(QStringLiteral("/proc/self/task"));
  for (const QString& tarea : tareas.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    std::ifstream estado(tareas.filePath(tarea + QStringLiteral("/status")).toStdString());
    std::string linea;
    while (std::getline(estado, linea)) {
      if (linea.rfind("voluntary_ctxt_switches:", 0) == 0 || linea.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        total += std::atol(linea.c_str() + linea.find(':') + 1);
    }
  }
  return total;
}

int Hilos() { return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

void Esperar(int ms) {
  QEventLoop bucle;
  QTimer::singleShot(ms, &bucle, &QEventLoop::quit);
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
  double cpuMs;
  long despertares;
  double segundos;
};

Ventana Medir(int segundos) {
  const double cpu = CpuMs();
  const long despertares = Despertares();
  QElapsedTimer reloj;
  reloj.start();
  Esperar(segundos * 1000);
  return {CpuMs() - cpu, Despertares() - despertares, static_cast<double>(reloj.elapsed()) / 1e3};
}

int Fallar(const char* motivo) {
  std::fprintf(stderr, "bench_medidor: %s\n", motivo);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int segundos = 60;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--segundos=", 11) == 0) segundos = std::atoi(argv[i] + 11);
  }

  XvfbServer x;
  if (!x.Start("1024x768x24") || !x.StartTray()) return Fallar("no arrancó Xvfb o trayer");
  qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  QApplication aplicacion(argc, argv);

  MockNetworkManager::Options opciones;
  opciones.connection = QStringLiteral("Movistar");
  MockNetworkManager nm(opciones);
  if (!nm.error().isEmpty()) return Fallar(qPrintable(nm.error()));

  QTemporaryDir carpeta;
  {
    QFile tarifa(carpeta.filePath(QStringLiteral("net.cfg")));
    if (!tarifa.open(QIODevice::WriteOnly) || tarifa.write("0.0125,0.0118\r\n") < 0) return Fallar("no se escribió net.cfg");
  }

  EstadoSesion estado;
  frmMain ventana(estado);
  MarcadoNetworkManager marcado(nm.newConnection());
  marcado.FijarVentana(&ventana);
  TemporizadorQt temporizador(ventana.Temporizador());
  DialogosQt dialogos;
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

  int pulsos = 0;
  QObject::connect(&ventana.Temporizador(), &QTimer::timeout, [&pulsos] { ++pulsos; });
  auto* lblConectar = ventana.findChild<QLabel*>(QStringLiteral("lblConectar"));
  auto* lblCortar = ventana.findChild<QLabel*>(QStringLiteral("lblCortar"));
  QTest::mouseClick(lblConectar, Qt::LeftButton);
  if (!ventana.Temporizador().isActive()) return Fallar("no se conectó");
  Esperar(3000);  // los primeros pulsos, con sus cachés de letras y textos

  const int pulsosAntes = pulsos;
  const Ventana conectado = Medir(segundos);
  const int pulsosMedidos = pulsos - pulsosAntes;
  const std::string tiempo = ventana.findChild<QLabel*>(QStringLiteral("lblTiempo"))->text().toStdString();

  QTest::mouseClick(lblCortar, Qt::LeftButton);
  Esperar(2000);  // lo que queda del corte en el bus
  if (ventana.Temporizador().isActive()) return Fallar("el temporizador sigue activo tras cortar");
  QStringList cuales;
  const int activos = TemporizadoresActivos(&marcado, cuales);
  const bool registrado = QFile(carpeta.filePath(QStringLiteral("activity.log"))).size() > 0;

  const Ventana desconectado = Medir(segundos);

  std::printf("{\"segundos\": %d, \"pulsos\": %d, \"cpu_conectado_ms\": %.3f, \"cpu_desconectado_ms\": %.3f, "
              "\"ms_por_pulso\": %.4f, \"despertares_conectado\": %ld, \"despertares_desconectado\": %ld, "
              "\"reloj_conectado_s\": %.2f, \"reloj_desconectado_s\": %.2f, \"temporizadores_desconectado\": %d, "
              "\"cuales\": \"%s\", \"hilos\": %d, \"registro_escrito\": %s, \"ultimo_tiempo\": \"%s\"}\n",
              segundos, pulsosMedidos, conectado.cpuMs, desconectado.cpuMs,
              pulsosMedidos > 0 ? (conectado.cpuMs - desconectado.cpuMs) / pulsosMedidos : -1.0, conectado.despertares,
              desconectado.despertares, conectado.segundos, desconectado.segundos, activos,
              qPrintable(cuales.join(u',')), Hilos(), registrado ? "true" : "false", tiempo.c_str());
  return 0;
}
