// SPDX-License-Identifier: GPL-3.0-or-later
// Abrir el informe sobre un activity.log realista, frente a las mismas filas en un QTreeWidget, y el
// gráfico de gastos sobre el mismo registro; el resumen frente al camino de textos de Qt. Con --memoria=N, en un
// proceso nuevo, cuánto crece la memoria residente al abrir el informe de N registros.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "banco.h"
#include "disco_del_sistema.h"
#include "estado.h"
#include "fakes.h"
#include "frm_grafico.h"
#include "frm_informes.h"
#include "frm_main.h"
#include "generador.h"
#include "informe_arbol.h"
#include "regional_qt.h"
#include "registro.h"
#include "resumen.h"
#include "temporizador_qt.h"

namespace {

// El día siguiente al último registro del generador: hay filas de hoy, de la semana y del mes.
const FechaHora kAhora = CrearFechaHora(2026, 12, 22, 12);

// El texto de un activity.log de n registros, generado una vez por tamaño.
const std::string& RegistroGenerado(std::size_t n) {
  static std::map<std::size_t, std::string> textos;
  std::string& texto = textos[n];
  if (texto.empty()) texto = GenerarRegistro(n);
  return texto;
}

const std::vector<RegistroSesion>& Filas(std::size_t n) {
  static std::map<std::size_t, std::vector<RegistroSesion>> filas;
  std::vector<RegistroSesion>& f = filas[n];
  if (f.empty()) f = LeerTextoRegistros(RegistroGenerado(n)).registros;
  return f;
}

// La ventana principal real de las pruebas, con ese activity.log en su carpeta: el
// clic en "Informe" es el del programa. Lo demás no marca ni pregunta nada.
struct Principal : Banco {
  explicit Principal(const std::string& registro) {
    reloj.ahora = kAhora;
    Escribir(QStringLiteral("activity.log"), QByteArray::fromStdString(registro));
    Arrancar();
    QCoreApplication::processEvents();
  }

  void ClicEnInforme() const { Clic("lblInforme"); }
};

// Ve la primera pintura de la lista y de la última cifra de la ventana que se abre; o, para el
// gráfico, la de las barras (el área de la vista), que se pinta entera de una vez.
class VigiaPintura final : public QObject {
 public:
  explicit VigiaPintura(QString lista = QStringLiteral("lvInforme"), QString ultimo = QStringLiteral("txtGastoTotal"))
      : nombreLista_(std::move(lista)), nombreUltimo_(std::move(ultimo)) {
    qApp->installEventFilter(this);
  }
  ~VigiaPintura() override { qApp->removeEventFilter(this); }

  void Reiniciar() {
    lista_ = false;
    total_ = nombreUltimo_.isEmpty();
  }

  // Atiende eventos hasta que ambas se pintaron y se volcaron a la pantalla.
  bool Esperar() {
    QElapsedTimer limite;
    limite.start();
    while (!(lista_ && total_)) {
      if (limite.elapsed() > 120000) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
  }

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override {
    if (evento->type() == QEvent::Paint) {
      if (objeto->parent() && objeto->parent()->objectName() == nombreLista_) lista_ = true;
      if (!nombreUltimo_.isEmpty() && objeto->objectName() == nombreUltimo_) total_ = true;
    }
    return false;
  }

 private:
  QString nombreLista_;
  QString nombreUltimo_;
  bool lista_ = false;
  bool total_ = false;
};

void CerrarVentanas() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<frmInformes*>(w) || qobject_cast<frmGrafico*>(w) || dynamic_cast<frmInformesArbol*>(w)) {
      w->close();
    }
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

template <typename Ventana>
Ventana* VentanaAbierta() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* v = dynamic_cast<Ventana*>(w); v && v->isVisible()) return v;
  }
  return nullptr;
}

int FilasDe(QWidget* ventana) {
  const auto* lista = ventana->findChild<QTreeView*>(QStringLiteral("lvInforme"));
  return lista && lista->model() ? lista->model()->rowCount() : -1;
}

void Anotar(benchmark::State& estado, const char* lista) {
  estado.counters["filas"] = static_cast<double>(estado.range(0));
  estado.SetLabel(lista);
}

// Mide cada apertura hasta la ventana pintada y comprueba que muestre las filas y las cifras.
template <typename Ventana, typename Abrir, typename Muestra>
void MedirApertura(benchmark::State& estado, Abrir abrir, Muestra muestraTodo, const char* lista,
                   VigiaPintura vigia = VigiaPintura()) {
  for (auto _ : estado) {
    vigia.Reiniciar();
    QElapsedTimer reloj;
    reloj.start();
    abrir();
    if (!vigia.Esperar()) {
      estado.SkipWithError("el informe no se pintó");
      break;
    }
    estado.SetIterationTime(static_cast<double>(reloj.nsecsElapsed()) * 1e-9);
    auto* informe = VentanaAbierta<Ventana>();
    if (!informe || !muestraTodo(informe)) {
      estado.SkipWithError("el informe no muestra las filas y las cifras");
      break;
    }
    CerrarVentanas();
  }
  Anotar(estado, lista);
}

// Del clic en "Informe" hasta la ventana del informe pintada, con la lista y las cifras.
void BM_AbrirInforme(benchmark::State& estado) {
  const auto n = static_cast<std::size_t>(estado.range(0));
  Principal principal(RegistroGenerado(n));
  MedirApertura<frmInformes>(
      estado, [&] { principal.ClicEnInforme(); },
      [n](frmInformes* informe) {
        return FilasDe(informe) == static_cast<int>(n) &&
               !informe->findChild<QLineEdit*>(QStringLiteral("txtGastoTotal"))->text().isEmpty();
      },
      "modelo/vista");
}

// De "Gráfico de gastos…" en el menú del ícono hasta las barras de los meses pintadas.
void BM_AbrirGrafico(benchmark::State& estado) {
  const auto n = static_cast<std::size_t>(estado.range(0));
  Principal principal(RegistroGenerado(n));
  QMenu* menu = principal.ventana->Icono().findChild<QSystemTrayIcon*>()->contextMenu();
  emit menu->aboutToShow();
  QAction* grafico = menu->findChild<QAction*>(QStringLiteral("Grafico"));
  if (!grafico) {
    estado.SkipWithError("no está \"Gráfico de gastos…\" en el menú del ícono");
    return;
  }
  MedirApertura<frmGrafico>(
      estado, [grafico] { grafico->trigger(); },
      [](frmGrafico* ventana) {
        std::size_t conexiones = 0;
        for (const BarraGasto& barra : ventana->Barras().meses) conexiones += barra.conexiones;
        return conexiones > 0 && ventana->Barras().dias.size() == kDiasDelGrafico;
      },
      "Qt Charts", VigiaPintura(QStringLiteral("graficoMeses"), QString()));
}

// Lo mismo con la traducción directa: un QTreeWidget con un elemento por fila.
void BM_AbrirInformeArbol(benchmark::State& estado) {
  const auto n = static_cast<std::size_t>(estado.range(0));
  Principal principal(RegistroGenerado(n));
  MedirApertura<frmInformesArbol>(
      estado, [&] { (new frmInformesArbol(*principal.puertos, principal.estado.strRutaRegistro))->Abrir(); },
      [n](frmInformesArbol* informe) {
        return informe->Lista()->topLevelItemCount() == static_cast<int>(n) && !informe->Total()->text().isEmpty();
      },
      "QTreeWidget");
}

// Con el informe abierto, ir al final de la lista y pintarla.
void BM_DesplazarAlFinal(benchmark::State& estado) {
  const auto n = static_cast<std::size_t>(estado.range(0));
  Principal principal(RegistroGenerado(n));
  VigiaPintura vigia;
  principal.ClicEnInforme();
  auto* informe = vigia.Esperar() ? VentanaAbierta<frmInformes>() : nullptr;
  auto* lista = informe ? informe->findChild<QTreeView*>(QStringLiteral("lvInforme")) : nullptr;
  if (!lista) {
    estado.SkipWithError("el informe no se abrió");
    return;
  }
  for (auto _ : estado) {
    lista->scrollToTop();
    lista->viewport()->repaint();
    QElapsedTimer reloj;
    reloj.start();
    lista->scrollToBottom();
    lista->viewport()->repaint();
    QCoreApplication::processEvents();
    estado.SetIterationTime(static_cast<double>(reloj.nsecsElapsed()) * 1e-9);
  }
  const QModelIndex ultima = lista->model()->index(static_cast<int>(n) - 1, 0);
  if (!lista->viewport()->rect().contains(lista->visualRect(ultima)))
    estado.SkipWithError("la lista no llegó al final");
  CerrarVentanas();
  Anotar(estado, "modelo/vista");
}

// El resumen tal como lo hace el programa: el importe mostrado vuelto a leer, en el núcleo.
void BM_ResumirGastos(benchmark::State& estado) {
  const std::vector<RegistroSesion>& filas = Filas(static_cast<std::size_t>(estado.range(0)));
  for (auto _ : estado) benchmark::DoNotOptimize(ResumirGastos(filas, kAhora));
  estado.counters["registros/s"] =
      benchmark::Counter(static_cast<double>(estado.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

// El mismo resumen por el camino de textos de Qt: "$ " y el importe con QLocale, y de vuelta con
// toFloat; cada importe leído, en centavos enteros (dos decimales de un importe chico los da exactos).
ResumenGasto ResumirConTextosQt(const std::vector<RegistroSesion>& filas, FechaHora ahora, const Regional& regional) {
  ResumenGasto resumen;
  for (const RegistroSesion& fila : filas) {
    const std::string mostrado = "$ " + regional.TextoImporte(fila.Gasto);
    const float importe = regional.LeerNumero(std::string_view(mostrado).substr(1)).value_or(0.0f);
    const auto centavos = static_cast<std::int64_t>(std::llround(static_cast<double>(importe) * 100));
    const int edad = DiasCalendario(fila.Comienzo, ahora);
    CifraGasto* periodo = edad == 0   ? &resumen.curGastoDiario
                          : edad < 7  ? &resumen.curGastoSemanal
                          : edad < 30 ? &resumen.curGastoMensual
                                      : nullptr;
    for (CifraGasto* cifra : {periodo, &resumen.curGastoTotal}) {
      if (!cifra) continue;
      cifra->centavos += centavos;
      cifra->aproximada += static_cast<double>(centavos);
    }
  }
  return resumen;
}

void BM_ResumirGastosTextoQt(benchmark::State& estado) {
  const std::vector<RegistroSesion>& filas = Filas(static_cast<std::size_t>(estado.range(0)));
  const RegionalQt regional{QLocale(QLocale::Spanish, QLocale::Argentina)};
  const ResumenGasto nucleo = ResumirGastos(filas, kAhora);
  const ResumenGasto qt = ResumirConTextosQt(filas, kAhora, regional);
  if (!(nucleo == qt)) {
    estado.SkipWithError("el camino de Qt da otras cifras");
    return;
  }
  for (auto _ : estado) benchmark::DoNotOptimize(ResumirConTextosQt(filas, kAhora, regional));
  estado.counters["registros/s"] =
      benchmark::Counter(static_cast<double>(estado.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_ResumirGastos)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResumirGastosTextoQt)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbrirInforme)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbrirGrafico)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbrirInformeArbol)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesplazarAlFinal)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);

long CampoDeEstado(const char* campo) {
  std::ifstream estado("/proc/self/status");
  std::string linea;
  while (std::getline(estado, linea)) {
    if (linea.rfind(campo, 0) == 0) return std::atol(linea.c_str() + std::strlen(campo));
  }
  return -1;
}

void Asentar() {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// La memoria residente antes y después de abrir el informe, con la ventana principal ya mostrada.
int MedirMemoria(std::size_t n) {
  // El texto generado se suelta antes de medir: la memoria de antes es la del programa.
  Principal principal(GenerarRegistro(n));
  Asentar();
  const long antes = CampoDeEstado("VmRSS:");
  VigiaPintura vigia;
  principal.ClicEnInforme();
  if (!vigia.Esperar() || FilasDe(VentanaAbierta<frmInformes>()) != static_cast<int>(n)) {
    std::fprintf(stderr, "el informe no se abrió\n");
    return 1;
  }
  Asentar();
  const long despues = CampoDeEstado("VmRSS:");
  std::printf(
      "{\"registros\": %zu, \"rss_antes_kb\": %ld, \"rss_despues_kb\": %ld, \"hwm_kb\": %ld, "
      "\"bytes_por_registro\": %.1f}\n",
      n, antes, despues, CampoDeEstado("VmHWM:"),
      static_cast<double>(despues - antes) * 1024.0 / static_cast<double>(n));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Sin pantalla salvo que se pida otra plataforma; la aplicación vive lo que main.
  if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication aplicacion(argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--memoria=", 10) == 0) return MedirMemoria(std::strtoul(argv[i] + 10, nullptr, 10));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
