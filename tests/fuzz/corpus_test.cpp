// SPDX-License-Identifier: GPL-3.0-or-later
// Repite en la construcción de siempre cada entrada de fuzzing guardada en el repositorio (semillas
// y hallazgos anteriores).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "diferencias.h"
#include "en_dos.h"
#include "propiedades.h"

namespace {

std::string Leer(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

template <typename Comprobar>
void Repetir(const char* objetivo, Comprobar comprobar) {
  // Bajo wine el usuario que corre las pruebas puede no alcanzar el árbol de fuentes: tests/wine/
  // le pasa una copia del corpus.
  const char* copia = std::getenv("CRONOTASA_CORPUS");
  const std::filesystem::path dir = std::filesystem::path(copia && *copia ? copia : CORPUS_DIR) / objetivo;
  std::size_t casos = 0;
  for (const auto& entrada : std::filesystem::directory_iterator(dir)) {
    ++casos;
    EXPECT_EQ(comprobar(Leer(entrada.path())), "") << entrada.path().filename();
  }
  EXPECT_GT(casos, 0u) << "no hay corpus en " << dir;
}

TEST(CorpusDeFuzzing, Tarifa) { Repetir("tarifa", propiedades::ComprobarTarifa); }
TEST(CorpusDeFuzzing, Opcionales) { Repetir("opcionales", propiedades::ComprobarOpcionales); }
TEST(CorpusDeFuzzing, Registros) { Repetir("registros", propiedades::ComprobarRegistros); }
TEST(CorpusDeFuzzing, RegistrosPorPartes) {
  Repetir("partes", propiedades::ComprobarRegistrosPorPartes);
  Repetir("registros", propiedades::ComprobarRegistrosPorPartes);
}
TEST(CorpusDeFuzzing, RegistrosComoElLectorAnterior) {
  for (const char* objetivo : {"diferencias", "registros", "partes"})
    Repetir(objetivo, propiedades::ComprobarDiferencias);
}
// Partido desde cada byte de cada entrada, en dos hilos da lo mismo que un solo lector.
TEST(CorpusDeFuzzing, RegistrosEnDosComoUnLector) {
  for (const char* objetivo : {"diferencias", "registros", "partes", "en_dos"})
    Repetir(objetivo, [](const std::string& bytes) { return propiedades::ComprobarEnDos(bytes, true); });
}

}  // namespace
