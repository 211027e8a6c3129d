// SPDX-License-Identifier: GPL-3.0-or-later
// La parte del núcleo al abrir el informe: leer el registro, contra el piso de cualquier lector; y
// el pulso del medidor sin los archivos opcionales y con ellos.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "conexion.h"
#include "disco_posix.h"
#include "estado.h"
#include "fakes.h"
#include "generador.h"
#include "horario.h"
#include "registro.h"

namespace {

// Un activity.log generado de n registros en un archivo temporal, escrito una vez por tamaño: cada
// repetición lee el mismo archivo.
const std::string& Archivo(std::size_t n) {
  struct Temporal {
    explicit Temporal(std::size_t registros) : ruta(EscribirRegistroTemporal(registros)) {}
    ~Temporal() { std::filesystem::remove(ruta); }
    std::string ruta;
  };
  static std::map<std::size_t, std::unique_ptr<Temporal>> archivos;
  std::unique_ptr<Temporal>& archivo = archivos[n];
  if (!archivo) archivo = std::make_unique<Temporal>(n);
  return archivo->ruta;
}

const std::string& Texto(std::size_t n) {
  static std::map<std::size_t, std::string> textos;
  std::string& texto = textos[n];
  if (texto.empty()) texto = GenerarRegistro(n);
  return texto;
}

std::size_t ContarSaltos(const std::string& texto) {
  std::size_t lineas = 0;
  const char* p = texto.data();
  const char* fin = p + texto.size();
  while (const void* salto = std::memchr(p, '\n', static_cast<std::size_t>(fin - p))) {
    p = static_cast<const char*>(salto) + 1;
    ++lineas;
  }
  return lineas;
}

// El piso de cualquier lector: encontrar los saltos de línea en bytes que ya están en memoria.
void BM_BuscarSaltos(benchmark::State& state) {
  const std::string& texto = Texto(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ContarSaltos(texto));
  }
  state.counters["registros/s"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

// Cuenta los saltos de cada parte a medida que llega.
class ContadorDeSaltos final : public ReceptorDeArchivo {
 public:
  void Tamanio(std::uint64_t) override {}
  void Recibir(std::string_view parte) override {
    const char* p = parte.data();
    const char* fin = p + parte.size();
    while (const void* salto = std::memchr(p, '\n', static_cast<std::size_t>(fin - p))) {
      p = static_cast<const char*>(salto) + 1;
      ++lineas;
    }
  }
  std::size_t lineas = 0;
};

// La misma búsqueda, pero leyendo antes el archivo por el propio adaptador de archivos del programa,
// como debe hacerlo el lector: parte por parte, como le llega.
void BM_LeerYBuscarSaltos(benchmark::State& state) {
  const std::string& ruta = Archivo(static_cast<std::size_t>(state.range(0)));
  DiscoPosix disco;
  for (auto _ : state) {
    ContadorDeSaltos contador;
    if (disco.LeerPorPartes(ruta, kMaximoRegistro, contador).resultado != LecturaArchivo::Resultado::Leido)
      state.SkipWithError("no se leyó");
    benchmark::DoNotOptimize(contador.lineas);
  }
  state.counters["registros/s"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LeerRegistros(benchmark::State& state) {
  const std::string& ruta = Archivo(static_cast<std::size_t>(state.range(0)));
  DiscoPosix disco;
  for (auto _ : state) {
    const LecturaRegistros l = LeerRegistros(disco, ruta);
    if (l.registros.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("se perdieron registros");
    benchmark::DoNotOptimize(l.registros.data());
  }
  state.counters["registros/s"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_BuscarSaltos)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeerYBuscarSaltos)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeerRegistros)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond);

// Una vista que no guarda nada: el pulso de cada segundo no debe crecer en memoria.
struct VistaMuda final : VistaPrincipal {
  void MostrarTiempo(const std::string& t) override { benchmark::DoNotOptimize(t.data()); }
  void MostrarGasto(const std::string& t) override { benchmark::DoNotOptimize(t.data()); }
  void MostrarTooltip(const std::string& t) override { benchmark::DoNotOptimize(t.data()); }
  void MostrarConectado() override {}
  void MostrarDesconectado() override {}
  void DeshabilitarConectar() override {}
  void DeshabilitarInforme() override {}
  void HabilitarConectar() override {}
  void CentrarEnPantalla() override {}
  void ColocarIcono() override {}
  void Ocultar() override {}
  void Mostrar() override {}
  void AvisarLineaCortada(const std::string&, const std::string&) override {}
  void AvisarLimite(const std::string&, const std::string&) override {}
};

// Un segundo medido por iteración, con el núcleo y los falsos: 0 sin horario.cfg ni limite.cfg (el
// medidor de siempre), 1 con un horario de cuatro líneas, 2 con horario y un límite que avisa.
void BM_PulsoMedidor(benchmark::State& estadoBench) {
  Entorno e;
  EstadoSesion estado;
  VistaMuda vista;
  estado.strRutaRegistro = "/prog/activity.log";
  estado.tarifa = {0.0125f, 0.0118f};
  if (estadoBench.range(0) >= 1) {
    estado.horario =
        LeerTextoHorario("lun-vie 22:00-08:00\nsáb 13:00-24:00\ndom 00:00-24:00\nferiado 2026-12-25\n").horario;
  }
  if (estadoBench.range(0) >= 2) estado.limite = {1'000'000'000, AccionLimite::Avisar};
  e.reloj.ahora = CrearFechaHora(2026, 12, 22, 17, 17, 25);
  Conectar(estado, vista, e.puertos);
  for (auto _ : estadoBench) {
    e.reloj.monotono += std::chrono::milliseconds(1000);
    PulsoMedidor(estado, vista, e.puertos);
  }
  benchmark::DoNotOptimize(estado.sngGasto);
}

}  // namespace

BENCHMARK(BM_PulsoMedidor)->DenseRange(0, 2)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
