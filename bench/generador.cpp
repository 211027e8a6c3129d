// SPDX-License-Identifier: GPL-3.0-or-later
#include "generador.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "registro.h"

// Builds a reproducible synthetic session log, using a fixed seed and a clock that only moves
// forward, and can write that text to a new temporary file whose path it returns.
std::string GenerarRegistro(std::size_t registros) {
  std::mt19937 azar(20261222);
  std::uniform_int_distribution<int> minutos(1, 180), segundos(0, 59), pausa(20, 600);
  std::string texto;
  texto.reserve(registros * 56);
  // Goes back 400 minutes per record, so 3 records start 20 hours before the base time.
  FechaHora momento = CrearFechaHora(2026, 12, 22, 8) - std::chrono::minutes{static_cast<long>(registros) * 400};
  for (std::size_t i = 0; i < registros; ++i) {
    momento += std::chrono::minutes{pausa(azar)} + std::chrono::seconds{segundos(azar)};
    const int cobrados = minutos(azar);
    const FechaHora fin = momento + std::chrono::minutes{cobrados} + std::chrono::seconds{segundos(azar)};
    texto +=
        TextoRegistro({momento, fin, static_cast<float>(cobrados), static_cast<float>(double{0.0125f} * cobrados)});
    // The next pause counts from this end, so sessions never overlap.
    momento = fin;
  }
  return texto;
}

std::string EscribirRegistroTemporal(std::size_t registros) {
  std::string plantilla = (std::filesystem::temp_directory_path() / "cronotasa-bench-XXXXXX").string();
  const int fd = ::mkstemp(plantilla.data());
  if (fd >= 0) ::close(fd);
  // The unnamed stream closes at the semicolon, flushing the text before the path is returned.
  std::ofstream(plantilla, std::ios::binary) << GenerarRegistro(registros);
  return plantilla;
}
