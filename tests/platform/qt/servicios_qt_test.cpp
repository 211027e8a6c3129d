// SPDX-License-Identifier: GPL-3.0-or-later
#include "servicios_qt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <filesystem>

#include "regional_qt.h"

namespace {

// Exercises the Qt-backed timer, clock, termination and program directories against the real event
// loop, system clock and file system, without fakes. The timer test and the tests that call exec
// need events delivered, so their callbacks fire only while Qt is processing events. Tests run in
// one process share the application's event queue, so an event left posted can reach the next one.
TEST(TemporizadorQt, EsUnTemporizadorPrecisoQueLateCadaSegundo) {
  QTimer tmrTiempo;
  TemporizadorQt temporizador(tmrTiempo);
  EXPECT_EQ(tmrTiempo.timerType(), Qt::PreciseTimer);
  EXPECT_EQ(tmrTiempo.interval(), 1000);
  EXPECT_FALSE(temporizador.EstaActivo());

  QElapsedTimer reloj;
  std::vector<qint64> latidos;
  QObject::connect(&tmrTiempo, &QTimer::timeout, [&] { latidos.push_back(reloj.elapsed()); });
  reloj.start();
  temporizador.Iniciar();
  EXPECT_TRUE(temporizador.EstaActivo());
  // Waiting this way keeps processing events, without which no timeout would arrive. It is an
  // ASSERT because the checks below index latidos[0] and latidos[1]; 3000 ms leaves a second to
  // spare over two beats.
  ASSERT_TRUE(QTest::qWaitFor([&] { return latidos.size() >= 2; }, 3000));
  temporizador.Detener();
  EXPECT_FALSE(temporizador.EstaActivo());
  // Se repite, y el primer pulso llega un segundo después de arrancar.
  EXPECT_GE(latidos[0], 995);
  EXPECT_LT(latidos[0], 1150);
  // Beats are timed from reloj.start(), so the period is the difference: beats at 1001 and 2003 ms
  // give 1002, inside the 950 to 1150 window.
  EXPECT_GE(latidos[1] - latidos[0], 950);
  EXPECT_LT(latidos[1] - latidos[0], 1150);
}

TEST(RelojQt, AhoraEsLaHoraLocalAlSegundoYMonotonoAvanza) {
  RelojQt reloj;
  const QDateTime antes = QDateTime::currentDateTime();
  const FechaHora ahora = reloj.Ahora();
  const QDateTime despues = QDateTime::currentDateTime();
  EXPECT_GE(ahora, AFechaHora(antes));
  EXPECT_LE(ahora, AFechaHora(despues));

  const auto t0 = reloj.Monotono();
  QTest::qWait(30);
  // The floor sits below the 30 requested so that timer granularity does not fail the test.
  EXPECT_GE((reloj.Monotono() - t0).count(), 25);
}

TEST(ProgramaQt, TerminarAntesDeQueCorraElBucleLoTerminaAlEmpezar) {
  ProgramaQt programa;
  programa.Terminar();
  // Exit code 7 tells a loop stopped by this deadline from one ended by Terminar, which returns 0;
  // without it a failure would hang the run.
  QTimer::singleShot(3000, [] { QCoreApplication::exit(7); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST(ProgramaQt, TerminarDesdeUnEventoTerminaElBucle) {
  ProgramaQt programa;
  QTimer::singleShot(10, [&] { programa.Terminar(); });
  QTimer::singleShot(3000, [] { QCoreApplication::exit(7); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST(ProgramaQt, TerminarQuedaPedidoYAvisaAunqueElBucleNoCorra) {
  ProgramaQt programa;
  int avisos = 0;
  QObject::connect(&programa, &ProgramaQt::Terminando, [&] { ++avisos; });
  EXPECT_FALSE(programa.TerminacionPedida());
  programa.Terminar();
  EXPECT_TRUE(programa.TerminacionPedida());
  // The count is already 1 with no loop running, so the signal must reach its listener inside
  // Terminar itself.
  EXPECT_EQ(avisos, 1);
  // El quit encolado sigue esperando el bucle: que no quede para la prueba siguiente.
  QCoreApplication::removePostedEvents(nullptr, QEvent::MetaCall);
}

TEST(DirectoriosDelPrograma, SinSeparadorFinalSalvoEnLaRaiz) {
  const struct {
    const char* ruta;
    const char* esperada;
  } casos[] = {
#ifdef _WIN32
      {"C:/", "C:\\"},
      {"C:/Archivos de programa/Cronotasa/", "C:\\Archivos de programa\\Cronotasa"},
      {"C:/Cronotasa", "C:\\Cronotasa"},
#else
      {"/", "/"},
      {"/usr/bin/", "/usr/bin"},
      {"/opt//cronotasa/./bin/", "/opt/cronotasa/bin"},
      {"/opt/cronotasa", "/opt/cronotasa"},
#endif
  };
  // Repeated slashes, "." segments and the trailing separator go, but a root keeps its own, since
  // "/" without it would be empty.
  for (const auto& caso : casos) EXPECT_EQ(RutaNativa(caso.ruta), caso.esperada) << caso.ruta;
}

#ifdef __linux__
// Es la carpeta de instalación la misma carpeta de verdad, aunque se llegue por un enlace (/bin es
// /usr/bin en Debian) o con otra forma de la ruta; otra carpeta, o una que no existe, no lo es.
TEST(DirectoriosDelPrograma, LaCarpetaDeInstalacionSeReconocePorSuRutaVerdadera) {
  // The process id keeps simultaneous runs from sharing a folder.
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("cronotasa-instalada-" + std::to_string(::getpid()));
  std::filesystem::create_directories(base / "usr/bin");
  std::filesystem::create_directories(base / "portatil");
  // A relative link target resolves from the link's own folder, so base/bin leads to base/usr/bin.
  std::filesystem::create_directory_symlink("usr/bin", base / "bin");
  const QString instalada = QString::fromStdString((base / "usr/bin").string());
  // The missing folder comes first, so a match requires getting past an entry that cannot be
  // resolved.
  const QStringList instaladas{QStringLiteral("/no/existe"), instalada};
  EXPECT_TRUE(EsCarpetaDeInstalacion(instalada, instaladas));
  EXPECT_TRUE(EsCarpetaDeInstalacion(QString::fromStdString((base / "bin").string()), instaladas));
  EXPECT_TRUE(EsCarpetaDeInstalacion(QString::fromStdString((base / "usr/./bin/").string()), instaladas));
  EXPECT_FALSE(EsCarpetaDeInstalacion(QString::fromStdString((base / "portatil").string()), instaladas));
  // This path is in the list letter for letter, so comparing text alone would wrongly accept it.
  EXPECT_FALSE(EsCarpetaDeInstalacion(QStringLiteral("/no/existe"), instaladas));
  EXPECT_FALSE(EsCarpetaDeInstalacion(instalada, {}));
  std::filesystem::remove_all(base);
}

TEST(DirectoriosDelPrograma, EsElDirectorioDelEjecutable) {
  const Directorios directorios = DirectoriosDelPrograma();
  const std::filesystem::path ejecutable = std::filesystem::canonical("/proc/self/exe");
  // Both sides are made canonical, so a link on the way to the build folder cannot make equal
  // folders look different.
  EXPECT_EQ(std::filesystem::canonical(directorios.programa), ejecutable.parent_path());
  EXPECT_NE(directorios.programa.back(), '/');
  EXPECT_FALSE(directorios.datos.empty());
  EXPECT_NE(directorios.datos.back(), '/');
  // Las pruebas corren desde la carpeta de compilación: no es el programa instalado.
  EXPECT_FALSE(directorios.instalado);
}
#endif

}  // namespace
