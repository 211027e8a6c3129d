// SPDX-License-Identifier: GPL-3.0-or-later
// El registro de actividad: el texto de sus líneas, y en archivos reales a través del adaptador de
// archivos del sistema (POSIX, o Win32 bajo wine).
#include "registro.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "directorio_temporal.h"
#include "disco_del_sistema.h"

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

TEST(FormatoRegistro, LaLineaDelEjemplo) {
  const RegistroSesion r{CrearFechaHora(2026, 12, 22, 17, 17, 25), CrearFechaHora(2026, 12, 22, 17, 29, 40), 12,
                         0.0125f * 12};
  EXPECT_EQ(TextoRegistro(r), "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15\r\n");
  const RegistroSesion medianoche{CrearFechaHora(2026, 12, 22), CrearFechaHora(2026, 12, 22, 0, 5), 5, 0.0625f};
  EXPECT_EQ(TextoRegistro(medianoche), "#2026-12-22#,#2026-12-22 00:05:00#,5,0.0625\r\n");
}

TEST(FormatoRegistro, LecturaDeLineas) {
  const RegistroSesion ejemplo{CrearFechaHora(2026, 12, 22, 17, 17, 25), CrearFechaHora(2026, 12, 22, 17, 29, 40), 12,
                               0.15f};
  EXPECT_EQ(LeerLineaRegistro("#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15"), ejemplo);
  EXPECT_EQ(LeerLineaRegistro("#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,.15"), ejemplo);
  EXPECT_EQ(LeerLineaRegistro("  #2026-12-22 17:17:25#, #2026-12-22 17:29:40#,\t12 , .15 "), ejemplo);
  EXPECT_EQ(LeerLineaRegistro("#2026-12-22#,#2026-12-22#,0,0.01")->Comienzo, CrearFechaHora(2026, 12, 22));
  for (const char* mala :
       {"#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12", "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15,7",
        "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,doce,0.15",
        "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12.5,0.15",
        "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,99999999999,0.15",
        "#2026-02-30 17:17:25#,#2026-12-22 17:29:40#,12,0.15",
        "#2026-12-22 17:1#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15",
        "2026-12-22 17:17:25,2026-12-22 17:29:40,12,0.15"}) {
    EXPECT_FALSE(LeerLineaRegistro(mala).has_value()) << mala;
  }
}

TEST(FormatoRegistro, ElTextoSeLeeEnOrdenYCuentaLasLineasIlegibles) {
  const std::string texto =
      "#2026-12-20 10:00:00#,#2026-12-20 10:05:00#,5,0.0625\r\n"
      "\r\n"
      "basura\r\n"
      "#2026-12-21 10:00:00#,#2026-12-21 10:01:00#,1,.0125\n"
      "   \r\n"
      "#2026-13-21 10:00:00#,#2026-12-21 10:01:00#,1,.0125\r\n"
      "#2026-12-22 10:00:00#,#2026-12-22 10:12:00#,12,0.15";
  const LecturaRegistros l = LeerTextoRegistros(texto);
  ASSERT_EQ(l.registros.size(), 3u);
  EXPECT_EQ(l.registros[0].Minutos, 5);
  EXPECT_EQ(l.registros[1].Gasto, 0.0125f);
  EXPECT_EQ(l.registros[2].Comienzo, CrearFechaHora(2026, 12, 22, 10));
  EXPECT_EQ(l.lineasIlegibles, 2u);
  EXPECT_EQ(l.primeraIlegible, 3u);
}

TEST(FormatoRegistro, MarcaUtf8AlPrincipioNoEstropeaLaPrimeraLinea) {
  const LecturaRegistros l = LeerTextoRegistros("\xEF\xBB\xBF#2026-12-20 10:00:00#,#2026-12-20 10:05:00#,5,0.0625\r\n");
  EXPECT_EQ(l.registros.size(), 1u);
  EXPECT_EQ(l.lineasIlegibles, 0u);
}

// Lines in the writer's own form are read without looking for their end first; how a line ends
// must still decide as it does for any other line.
TEST(FormatoRegistro, ElFinalDeCadaLineaDecideComoEnCualquierOtra) {
  const std::string linea = "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15";
  struct Caso {
    std::string texto;
    std::size_t registros;
    std::size_t ilegibles;
  };
  for (const Caso& caso : std::vector<Caso>{
           {linea, 1, 0},
           {linea + "\r", 1, 0},
           {linea + "\n", 1, 0},
           {linea + "\r\n" + linea, 2, 0},
           {linea + "\r\r\n" + linea, 1, 1},
           {linea + " \r\n" + linea, 2, 0},
           {linea + "\t\n", 1, 0},
           {linea + "x\r\n" + linea, 1, 1},
           {linea + ",7\r\n", 0, 1},
           {linea + "5\r\n", 1, 0},
           {linea + "e1\r\n", 1, 0},
           {linea + "e\r\n", 0, 1},
           {linea + std::string("\0\r\n", 3), 0, 1},
           {"#2026-12-22#,#2026-12-22 00:12:00#,12,0.15\r\n" + linea, 2, 0},
           {linea.substr(0, 44) + "1234567890,0.15\r\n", 1, 0},
           {linea.substr(0, 44) + "2147483648,0.15\r\n", 0, 1},
           {linea.substr(0, 44) + "123456789,0.15\r\n", 1, 0},
           {linea.substr(0, 44) + ",0.15\r\n", 0, 1},
       }) {
    const LecturaRegistros l = LeerTextoRegistros(caso.texto);
    EXPECT_EQ(l.registros.size(), caso.registros) << caso.texto;
    EXPECT_EQ(l.lineasIlegibles, caso.ilegibles) << caso.texto;
  }
  EXPECT_EQ(LeerTextoRegistros(linea + "5\r\n").registros.at(0).Gasto, 0.155f);
  EXPECT_EQ(LeerTextoRegistros(linea + "e1\r\n").registros.at(0).Gasto, 1.5f);
}

}  // namespace
