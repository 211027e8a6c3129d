// Abrir el informe sobre un activity.log grande: leer, listar, resumir y pintar la primera vez.

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "fakes.h"
#include "frm_informes.h"
#include "regional_qt.h"
#include "sistema.h"

namespace {

// Las ventanas necesitan una aplicación; sin pantalla salvo que se pida otra plataforma.
void AsegurarAplicacion() {
  static int argc = 1;
  static char nombre[] = "informe_bench";
  static char* argv[] = {nombre, nullptr};
  if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication aplicacion(argc, argv);
}

void AbrirInforme(benchmark::State& estado) {
  AsegurarAplicacion();
  const auto filas = static_cast<int>(estado.range(0));
  QTemporaryDir directorio;
  const QString ruta = directorio.filePath(QStringLiteral("activity.log"));
  {
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly)) {
      estado.SkipWithError("no se pudo crear el registro");
      return;
    }
    QByteArray texto;
    texto.reserve(filas * 52);
    for (int i = 0; i < filas; ++i) texto += "#2024-05-10 09:00:00#,#2024-05-10 09:12:30#,12,0.15\r\n";
    archivo.write(texto);
  }
  MarcadoFalso marcado;
  TemporizadorFalso temporizador;
  DialogosGrabados dialogos;
  RelojFalso reloj;
  RegionalQt regional(QLocale(QLocale::Spanish, QLocale::Argentina));
  DiscoDelSistema disco;
  ProgramaFalso programa;
  Puertos puertos{marcado, temporizador, dialogos, reloj, regional, disco, programa};
  for (auto _ : estado) {
    auto informe = std::make_unique<frmInformes>(puertos, ruta.toStdString());
    informe->Abrir();
    informe->repaint();
    QCoreApplication::processEvents();
  }
}

}  // namespace

BENCHMARK(AbrirInforme)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
