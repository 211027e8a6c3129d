// SPDX-License-Identifier: GPL-3.0-or-later
// El registro de actividad en archivos de verdad, con el adaptador de archivos del sistema (POSIX o Windows).
#include "registro.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "directorio_temporal.h"
#include "sistema.h"

namespace {

const RegistroSesion kEjemplo{CrearFechaHora(2026, 12, 22, 17, 17, 25), CrearFechaHora(2026, 12, 22, 17, 29, 40), 12,
                              0.0125f * 12};
const char* const kLineaEjemplo = "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15\r\n";

TEST(RegistroEnDisco, CreaElArchivoYAgregaDetrasDelPrimerCrLf) {
  DirectorioTemporal dir;
  DiscoDelSistema disco;
  const std::string ruta = dir / "activity.log";
  ASSERT_EQ(AgregarRegistro(disco, ruta, kEjemplo), std::nullopt);
  EXPECT_EQ(DirectorioTemporal::Leer(ruta), kLineaEjemplo);

  const RegistroSesion medianoche{CrearFechaHora(2026, 12, 23), CrearFechaHora(2026, 12, 23, 0, 1), 1, 0.0125f};
  ASSERT_EQ(AgregarRegistro(disco, ruta, medianoche), std::nullopt);
  EXPECT_EQ(DirectorioTemporal::Leer(ruta),
            std::string(kLineaEjemplo) + "#2026-12-23#,#2026-12-23 00:01:00#,1,0.0125\r\n");

  const LecturaRegistros l = LeerRegistros(disco, ruta);
  ASSERT_EQ(l.registros.size(), 2u);
  EXPECT_EQ(l.registros[0], kEjemplo);
  EXPECT_EQ(l.registros[1], medianoche);
  EXPECT_FALSE(l.falta);
  EXPECT_EQ(l.lineasIlegibles, 0u);
}

TEST(RegistroEnDisco, LaLineaDelEjemploSeLeeComoUnRegistro) {
  DirectorioTemporal dir;
  DiscoDelSistema disco;
  for (const char* gasto : {"0.15", ".15"}) {
    DirectorioTemporal::Escribir(dir / "activity.log",
                                 std::string("#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,") + gasto + "\r\n");
    const LecturaRegistros l = LeerRegistros(disco, dir / "activity.log");
    ASSERT_EQ(l.registros.size(), 1u) << gasto;
    EXPECT_EQ(l.registros[0].Minutos, 12);
    EXPECT_EQ(l.registros[0].Gasto, 0.15f);
  }
}

TEST(RegistroEnDisco, UnaUltimaLineaCortadaNoSeMezclaConElRegistroNuevo) {
  DirectorioTemporal dir;
  DiscoDelSistema disco;
  const std::string ruta = dir / "activity.log";
  const std::string previo = "#2026-12-20 10:00:00#,#2026-12-20 10:05:00#,5,0.0625\r\n#2026-12-21 09:";
  DirectorioTemporal::Escribir(ruta, previo);
  ASSERT_EQ(AgregarRegistro(disco, ruta, kEjemplo), std::nullopt);
  EXPECT_EQ(DirectorioTemporal::Leer(ruta), previo + "\r\n" + kLineaEjemplo);

  const LecturaRegistros l = LeerRegistros(disco, ruta);
  ASSERT_EQ(l.registros.size(), 2u);
  EXPECT_EQ(l.registros[1], kEjemplo);
  EXPECT_EQ(l.lineasIlegibles, 1u);
  EXPECT_EQ(l.primeraIlegible, 2u);
}

// A log of tens of megabytes is read into memory asked to be backed by large pages: every byte must
// still arrive, across the boundaries of those pages.
TEST(RegistroEnDisco, UnRegistroDeMuchosMegabytesSeLeeEntero) {
  DirectorioTemporal dir;
  DiscoDelSistema disco;
  const std::string ruta = dir / "activity.log";
  std::string texto;
  constexpr int kRegistros = 200000;  // unos 11 MB
  for (int i = 0; i < kRegistros; ++i) {
    const FechaHora comienzo = CrearFechaHora(2020, 1, 1) + std::chrono::minutes{7 * i};
    texto += TextoRegistro({comienzo, comienzo + std::chrono::minutes{i % 180 + 1}, i % 180 + 1,
                            0.0125f * static_cast<float>(i % 180 + 1)});
  }
  DirectorioTemporal::Escribir(ruta, texto);
  const LecturaArchivo leido = disco.Leer(ruta);
  ASSERT_EQ(leido.resultado, LecturaArchivo::Resultado::Leido);
  EXPECT_TRUE(leido.contenido == texto);
  const LecturaRegistros l = LeerRegistros(disco, ruta);
  ASSERT_EQ(l.registros.size(), static_cast<std::size_t>(kRegistros));
  EXPECT_EQ(l.lineasIlegibles, 0u);
  EXPECT_EQ(l.registros.back().Comienzo, CrearFechaHora(2020, 1, 1) + std::chrono::minutes{7 * (kRegistros - 1)});
}

TEST(RegistroEnDisco, UnArchivoQueFaltaSeLeeVacioYSeAvisa) {
  DirectorioTemporal dir;
  DiscoDelSistema disco;
  const LecturaRegistros l = LeerRegistros(disco, dir / "activity.log");
  EXPECT_TRUE(l.falta);
  EXPECT_TRUE(l.registros.empty());
  EXPECT_TRUE(l.error.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "activity.log"));
}

TEST(RegistroEnDisco, UnaCarpetaEnLugarDelArchivoEsUnErrorConMotivo) {
  DirectorioTemporal dir;
  DiscoDelSistema disco;
  std::filesystem::create_directory(dir / "activity.log");
  const LecturaRegistros l = LeerRegistros(disco, dir / "activity.log");
  EXPECT_FALSE(l.falta);
  EXPECT_EQ(l.error, "es una carpeta, no un archivo");
  EXPECT_EQ(AgregarRegistro(disco, dir / "activity.log", kEjemplo), "es una carpeta, no un archivo");
}

TEST(RegistroEnDisco, LasEscriturasQueFallanDanElMotivoYNoTocanNada) {
  DirectorioTemporal dir;
  DiscoDelSistema disco;
#ifdef _WIN32
  const char* const kNoExiste = "no existe la carpeta";
#else
  const char* const kNoExiste = "no existe el archivo o la carpeta";
#endif
  EXPECT_EQ(AgregarRegistro(disco, EnCarpeta(dir / "no-existe", "activity.log"), kEjemplo), kNoExiste);
  EXPECT_FALSE(std::filesystem::exists(dir / "no-existe"));
  const std::optional<std::string> lleno = CarpetaConRegistroLleno(dir);
  if (!lleno) GTEST_SKIP() << "sin la carpeta con activity.log en /dev/full que tiende tests/wine/";
  EXPECT_EQ(AgregarRegistro(disco, EnCarpeta(*lleno, "activity.log"), kEjemplo), "no queda espacio en el disco");
}

}  // namespace
