// SPDX-License-Identifier: GPL-3.0-or-later
// Lo que es solo del adaptador de archivos de Windows: rutas UTF-8 pasadas a UTF-16, los modos de
// compartir de Win32, las carpetas con uno u otro separador y los motivos de Win32 en castellano.
// Lo común a los dos adaptadores lo prueban tests/core/ y tests/fallas/, que también corren aquí.
#include "disco_windows.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "directorio_temporal.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::wstring Ancho(const std::string& texto) { return RutaUtf8(texto).wstring(); }

// Un manejador abierto como lo abre otro programa: sin compartir la escritura.
HANDLE AbrirSinCompartirEscritura(const std::string& ruta) {
  return CreateFileW(Ancho(ruta).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Un activity.log con una línea que otro programa tiene abierto como lo abre otra copia del programa:
// sin compartir la escritura. Lo suelta la prueba, o el final de la prueba.
class DiscoWindowsConOtro : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(disco.AgregarLinea(ruta, "primera\r\n"), std::nullopt);
    otro = AbrirSinCompartirEscritura(ruta);
    ASSERT_NE(otro, INVALID_HANDLE_VALUE);
  }
  void TearDown() override { Soltar(); }
  void Soltar() {
    if (otro != INVALID_HANDLE_VALUE) CloseHandle(otro);
    otro = INVALID_HANDLE_VALUE;
  }

  DirectorioTemporal dir;
  DiscoWindows disco;
  const std::string ruta = dir / "activity.log";
  HANDLE otro = INVALID_HANDLE_VALUE;
};

TEST(DiscoWindows, LasRutasUtf8LleganAlSistemaComoUtf16) {
  DirectorioTemporal dir;
  DiscoWindows disco;
  const std::string carpeta = dir / "Año ñandú € Ωmega";
  const std::string ruta = EnCarpeta(carpeta, "actividad ü.log");
  ASSERT_EQ(disco.CrearDirectorio(carpeta), std::nullopt);
  ASSERT_EQ(disco.AgregarLinea(ruta, "linea\r\n"), std::nullopt);
  EXPECT_TRUE(disco.Existe(ruta));
  // El nombre que ve cualquier otro programa es el mismo, carácter por carácter.
  EXPECT_TRUE(fs::exists(fs::path(Ancho(carpeta)) / L"actividad \u00fc.log"));
  EXPECT_EQ(disco.Leer(ruta, 4096).contenido, "linea\r\n");
  ASSERT_EQ(disco.Reemplazar(EnCarpeta(carpeta, "net.cfg"), "0.02,0.01\r\n"), std::nullopt);
  EXPECT_EQ(DirectorioTemporal::Leer(EnCarpeta(carpeta, "net.cfg")), "0.02,0.01\r\n");
}

TEST(DiscoWindows, UnaRutaQueNoEsUtf8NoSeAbreYDiceElMotivo) {
  DirectorioTemporal dir;
  DiscoWindows disco;
  const std::string ruta = dir / "latin1-\xF1.log";  // «ñ» en Latin-1: no es UTF-8
  EXPECT_FALSE(disco.Existe(ruta));
  EXPECT_EQ(disco.AgregarLinea(ruta, "linea\r\n"), "la ruta no es un texto válido");
  const LecturaArchivo leida = disco.Leer(ruta, 4096);
  EXPECT_EQ(leida.resultado, LecturaArchivo::Resultado::Error);
  EXPECT_EQ(leida.motivo, "la ruta no es un texto válido");
  EXPECT_TRUE(fs::is_empty(RutaUtf8(dir.ruta())));
}

// Otra copia del programa que está agregando su registro, o un programa que tiene el archivo abierto
// un momento, no comparte la escritura: el registro espera a que lo suelte en lugar de perderse.
TEST_F(DiscoWindowsConOtro, UnRegistroEsperaAQueOtroSuelteElArchivo) {
  std::thread suelta([this] {
    std::this_thread::sleep_for(300ms);
    Soltar();
  });
  const auto antes = std::chrono::steady_clock::now();
  const std::optional<std::string> motivo = disco.AgregarLinea(ruta, "segunda\r\n");
  const auto espera = std::chrono::steady_clock::now() - antes;
  suelta.join();
  EXPECT_EQ(motivo, std::nullopt);
  EXPECT_GE(espera, 250ms);
  EXPECT_EQ(DirectorioTemporal::Leer(ruta), "primera\r\nsegunda\r\n");
}

// Si no lo suelta, la espera tiene un límite: el motivo llega al usuario y el archivo queda igual.
TEST_F(DiscoWindowsConOtro, SiOtroNoSueltaElArchivoLaEsperaTerminaConElMotivo) {
  const auto antes = std::chrono::steady_clock::now();
  const std::optional<std::string> motivo = disco.AgregarLinea(ruta, "segunda\r\n");
  const auto espera = std::chrono::steady_clock::now() - antes;
  Soltar();
  EXPECT_EQ(motivo, "otro programa tiene el archivo abierto");
  EXPECT_GE(espera, std::chrono::milliseconds{kEsperaPorOtroPrograma} - 100ms);
  EXPECT_LT(espera, std::chrono::milliseconds{kEsperaPorOtroPrograma} + 5s);
  EXPECT_EQ(DirectorioTemporal::Leer(ruta), "primera\r\n");
}

// El informe lee mientras otra copia tiene el registro abierto para agregar.
TEST_F(DiscoWindowsConOtro, SeLeeAunqueOtroTengaElArchivoAbiertoParaAgregar) {
  const LecturaArchivo leida = disco.Leer(ruta, 4096);
  Soltar();
  EXPECT_EQ(leida.resultado, LecturaArchivo::Resultado::Leido);
  EXPECT_EQ(leida.contenido, "primera\r\n");
}

// Un dispositivo de Windows («NUL» se traga todo) no es un archivo en disco: ni se lee ni se le agrega
// el registro, que se perdería sin que nadie lo sepa.
TEST(DiscoWindows, UnDispositivoNoEsUnArchivoComun) {
  DiscoWindows disco;
  EXPECT_EQ(disco.AgregarLinea("NUL", "linea\r\n"), "es un dispositivo, no un archivo común");
  const LecturaArchivo leida = disco.Leer("NUL", 4096);
  EXPECT_EQ(leida.resultado, LecturaArchivo::Resultado::Error);
  EXPECT_EQ(leida.motivo, "es un dispositivo, no un archivo común");
}

// net.cfg se reemplaza por uno escrito aparte: el contenido nuevo entero, ningún temporal al lado; uno
// de solo lectura o una carpeta no se reemplazan, y lo que había queda.
TEST(DiscoWindows, ReemplazarEscribeAparteYNoDejaTemporales) {
  DirectorioTemporal dir;
  DiscoWindows disco;
  const std::string ruta = dir / "net.cfg";
  DirectorioTemporal::Escribir(ruta, "0.02,0.01\r\n");
  ASSERT_EQ(disco.Reemplazar(ruta, "0.0125,0.0118\r\n"), std::nullopt);
  EXPECT_EQ(DirectorioTemporal::Leer(ruta), "0.0125,0.0118\r\n");
  std::size_t archivos = 0;
  for ([[maybe_unused]] const auto& entrada : fs::directory_iterator(RutaUtf8(dir.ruta()))) ++archivos;
  EXPECT_EQ(archivos, 1u);
  ASSERT_TRUE(SetFileAttributesW(Ancho(ruta).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(disco.Reemplazar(ruta, "9,9\r\n"), "permiso denegado");
  EXPECT_EQ(DirectorioTemporal::Leer(ruta), "0.0125,0.0118\r\n");
  SetFileAttributesW(Ancho(ruta).c_str(), FILE_ATTRIBUTE_NORMAL);
  fs::create_directory(RutaUtf8(dir / "carpeta"));
  EXPECT_EQ(disco.Reemplazar(dir / "carpeta", "9,9\r\n"), "es una carpeta, no un archivo");
  archivos = 0;
  for ([[maybe_unused]] const auto& entrada : fs::directory_iterator(RutaUtf8(dir.ruta()))) ++archivos;
  EXPECT_EQ(archivos, 2u);
}

TEST(DiscoWindows, CrearDirectorioConCualquierSeparadorYLoQueYaExiste) {
  DirectorioTemporal dir;
  DiscoWindows disco;
  const std::string profunda = dir.ruta() + "\\a\\b/c\\cronotasa";
  ASSERT_EQ(disco.CrearDirectorio(profunda), std::nullopt);
  EXPECT_TRUE(fs::is_directory(RutaUtf8(profunda)));
  EXPECT_EQ(disco.CrearDirectorio(profunda), std::nullopt);
  EXPECT_EQ(disco.CrearDirectorio(profunda + "\\"), std::nullopt);
  // Un tramo que es un archivo no se puede volver carpeta.
  DirectorioTemporal::Escribir(dir / "archivo", "x");
  EXPECT_EQ(disco.CrearDirectorio(EnCarpeta(dir / "archivo", "cronotasa")), "no es una carpeta");
  EXPECT_EQ(DirectorioTemporal::Leer(dir / "archivo"), "x");
}

TEST(DiscoWindows, PuedeEscribirEnPruebaSinDejarRastro) {
  DirectorioTemporal dir;
  DiscoWindows disco;
  EXPECT_TRUE(disco.PuedeEscribirEn(dir.ruta()));
  EXPECT_TRUE(disco.PuedeEscribirEn(dir.ruta() + "\\"));
  EXPECT_TRUE(fs::is_empty(RutaUtf8(dir.ruta())));
  EXPECT_FALSE(disco.PuedeEscribirEn(dir / "no-existe"));
  EXPECT_FALSE(fs::exists(RutaUtf8(dir / "no-existe")));
}

TEST(DiscoWindows, LosMotivosDeWin32EnCastellano) {
  EXPECT_EQ(MotivoDeWindows(ERROR_DISK_FULL), "no queda espacio en el disco");
  EXPECT_EQ(MotivoDeWindows(ERROR_ACCESS_DENIED), "permiso denegado");
  EXPECT_EQ(MotivoDeWindows(ERROR_SHARING_VIOLATION), "otro programa tiene el archivo abierto");
  EXPECT_EQ(MotivoDeWindows(ERROR_PATH_NOT_FOUND), "no existe la carpeta");
  // Los demás con el texto del sistema y su número, sin el punto ni el salto de línea del final.
  const std::string otro = MotivoDeWindows(ERROR_GEN_FAILURE);
  EXPECT_NE(otro.find("(error 31 del sistema)"), std::string::npos) << otro;
  EXPECT_EQ(otro.find_first_of("\r\n"), std::string::npos) << otro;
}

}  // namespace
