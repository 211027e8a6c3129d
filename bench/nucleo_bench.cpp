// The core's share of opening the report: reading the log, against the floor of any reader.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>

#include "disco_posix.h"
#include "generador.h"
#include "registro.h"

namespace {

struct Archivo {
  explicit Archivo(std::size_t n) : ruta(EscribirRegistroTemporal(n)) {}
  ~Archivo() { std::filesystem::remove(ruta); }
  std::string ruta;
};

// The floor of any reader: finding the line breaks in bytes already in memory.
void BM_BuscarSaltos(benchmark::State& state) {
  const std::string texto = GenerarRegistro(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::size_t lineas = 0;
    const char* p = texto.data();
    const char* fin = p + texto.size();
    while (const void* salto = std::memchr(p, '\n', static_cast<std::size_t>(fin - p))) {
      p = static_cast<const char*>(salto) + 1;
      ++lineas;
    }
    benchmark::DoNotOptimize(lineas);
  }
  state.counters["registros/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

// The same scan, but reading the file first through the program's own file adapter, as the reader must.
void BM_LeerYBuscarSaltos(benchmark::State& state) {
  const Archivo archivo(static_cast<std::size_t>(state.range(0)));
  DiscoPosix disco;
  for (auto _ : state) {
    const LecturaArchivo leido = disco.Leer(archivo.ruta);
    std::size_t lineas = 0;
    const char* p = leido.contenido.data();
    const char* fin = p + leido.contenido.size();
    while (const void* salto = std::memchr(p, '\n', static_cast<std::size_t>(fin - p))) {
      p = static_cast<const char*>(salto) + 1;
      ++lineas;
    }
    benchmark::DoNotOptimize(lineas);
  }
  state.counters["registros/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LeerRegistros(benchmark::State& state) {
  const Archivo archivo(static_cast<std::size_t>(state.range(0)));
  DiscoPosix disco;
  for (auto _ : state) {
    const LecturaRegistros l = LeerRegistros(disco, archivo.ruta);
    if (l.registros.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("records lost");
    benchmark::DoNotOptimize(l.registros.data());
  }
  state.counters["registros/s"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_BuscarSaltos)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeerYBuscarSaltos)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeerRegistros)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
