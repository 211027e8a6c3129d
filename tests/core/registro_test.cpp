// SPDX-License-Identifier: GPL-3.0-or-later
// El registro de actividad: el texto de sus líneas, y en archivos reales a través del adaptador de
// archivos del sistema (POSIX, o Win32 bajo wine).
#include "registro.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "directorio_temporal.h"
#include "disco_del_sistema.h"
#include "fakes.h"
#include "textos.h"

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

// Un registro de decenas de megabytes llega por partes: cada byte tiene que llegar, también los de las
// líneas partidas entre dos partes.
TEST(RegistroEnDisco, UnRegistroDeMuchosMegabytesSeLeeEntero) {
  DirectorioTemporal dir;
  DiscoDelSistema disco;
  const std::string ruta = dir / "activity.log";
  std::string texto;
  constexpr int kRegistros = 200000;  // unos 11 MB
  for (int i = 0; i < kRegistros; ++i) {
    const FechaHora comienzo = CrearFechaHora(2020, 1, 1) + std::chrono::minutes{7 * i};
    texto += TextoRegistro({comienzo, comienzo + std::chrono::minutes{i % 180 + 1}, static_cast<float>(i % 180 + 1),
                            0.0125f * static_cast<float>(i % 180 + 1)});
  }
  DirectorioTemporal::Escribir(ruta, texto);
  struct Juntar final : ReceptorDeArchivo {
    std::string texto;
    std::uint64_t tamanio = 0;
    std::size_t partes = 0;
    void Tamanio(std::uint64_t bytes) override { tamanio = bytes; }
    void Recibir(std::string_view parte) override {
      texto.append(parte);
      ++partes;
    }
  } juntado;
  ASSERT_EQ(disco.LeerPorPartes(ruta, kMaximoRegistro, juntado).resultado, LecturaArchivo::Resultado::Leido);
  EXPECT_TRUE(juntado.texto == texto);
  EXPECT_EQ(juntado.tamanio, texto.size());
  EXPECT_GT(juntado.partes, 10u);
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
  // Un dispositivo no es un archivo común: el registro no va a parar a él.
  EXPECT_EQ(AgregarRegistro(disco, EnCarpeta(*lleno, "activity.log"), kEjemplo),
            "es un dispositivo, no un archivo común");
  const LecturaRegistros l = LeerRegistros(disco, EnCarpeta(*lleno, "activity.log"));
  EXPECT_EQ(l.error, "es un dispositivo, no un archivo común");
}

#ifndef _WIN32
// Lo que no es un archivo común no se lee ni se escribe, y se dice qué es, sin esperar en él: una
// tubería sin nadie del otro lado, un dispositivo que no se acaba (/dev/zero) o que se traga todo
// (/dev/null), y también a través de un enlace simbólico.
TEST(RegistroEnDisco, LoQueNoEsUnArchivoComunSeRechazaSinEsperar) {
  DirectorioTemporal dir;
  DiscoPosix disco;
  ASSERT_EQ(::mkfifo((dir / "tuberia").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "tuberia", dir / "enlace-a-tuberia");
  const std::string kDispositivo = "es un dispositivo, no un archivo común";
  const std::string kTuberia = "es una tubería (FIFO), no un archivo común";
  const struct {
    std::string ruta, motivo;
  } casos[] = {{"/dev/zero", kDispositivo},
               {"/dev/full", kDispositivo},
               {"/dev/null", kDispositivo},
               {"/dev/urandom", kDispositivo},
               {dir / "tuberia", kTuberia},
               {dir / "enlace-a-tuberia", kTuberia},
               {dir.ruta(), "es una carpeta, no un archivo"}};
  for (const auto& caso : casos) {
    const LecturaRegistros l = LeerRegistros(disco, caso.ruta);
    EXPECT_FALSE(l.falta) << caso.ruta;
    EXPECT_EQ(l.error, caso.motivo) << caso.ruta;
    EXPECT_TRUE(l.registros.empty()) << caso.ruta;
    const LecturaArchivo leido = disco.Leer(caso.ruta, 4096);
    EXPECT_EQ(leido.resultado, LecturaArchivo::Resultado::Error) << caso.ruta;
    EXPECT_EQ(leido.motivo, caso.motivo) << caso.ruta;
    EXPECT_EQ(AgregarRegistro(disco, caso.ruta, kEjemplo), caso.motivo) << caso.ruta;
  }
  // Con alguien leyendo del otro lado, tampoco: el registro no se pierde en la tubería.
  const int lector = ::open((dir / "tuberia").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(lector, 0);
  EXPECT_EQ(AgregarRegistro(disco, dir / "tuberia", kEjemplo), kTuberia);
  char byte = 0;
  EXPECT_LE(::read(lector, &byte, 1), 0);
  ::close(lector);
}
#endif

// Un archivo disperso de un terabyte no se lee: ni se intenta, ni se reserva memoria para él. Hasta el
// máximo sí se lee (ceros: una sola línea ilegible), y uno que pasa el máximo mientras se lee se corta.
TEST(RegistroEnDisco, UnRegistroDemasiadoGrandeNoSeLee) {
  DirectorioTemporal dir;
  DiscoDelSistema disco;
  const std::string ruta = dir / "activity.log";
  for (const std::uint64_t tamanio : {std::uint64_t{1} << 40, kMaximoRegistro + 1, kMaximoRegistro}) {
    { std::ofstream(ruta, std::ios::binary | std::ios::trunc) << kLineaEjemplo; }
    std::error_code error;
    std::filesystem::resize_file(ruta, tamanio, error);
    if (error) GTEST_SKIP() << "aquí no se puede hacer un archivo disperso de " << tamanio << " bytes";
    const LecturaRegistros l = LeerRegistros(disco, ruta);
    const bool cabe = tamanio <= kMaximoRegistro;
    EXPECT_EQ(l.demasiadoGrande, !cabe) << tamanio;
    EXPECT_TRUE(l.error.empty()) << tamanio;
    EXPECT_EQ(l.registros.size(), cabe ? 1u : 0u) << tamanio;
    EXPECT_EQ(l.lineasIlegibles, cabe ? 1u : 0u) << tamanio;
    EXPECT_EQ(std::filesystem::file_size(ruta), tamanio);
  }
}

// Los límites de las dos lecturas, en un archivo de verdad (de varias partes): LeerPorPartes no lee
// nada de uno que pasa su máximo, y Leer da solo el comienzo y dice que sigue.
TEST(RegistroEnDisco, LasLecturasNoPasanDeSuMaximo) {
  DirectorioTemporal dir;
  DiscoDelSistema disco;
  const std::string ruta = dir / "activity.log";
  std::string texto;
  while (texto.size() < 200000) texto += kLineaEjemplo;
  DirectorioTemporal::Escribir(ruta, texto);
  struct Juntar final : ReceptorDeArchivo {
    std::string texto;
    void Tamanio(std::uint64_t) override {}
    void Recibir(std::string_view parte) override { texto.append(parte); }
  };
  Juntar entero, nada;
  EXPECT_EQ(disco.LeerPorPartes(ruta, texto.size(), entero).resultado, LecturaArchivo::Resultado::Leido);
  EXPECT_TRUE(entero.texto == texto);
  EXPECT_EQ(disco.LeerPorPartes(ruta, texto.size() - 1, nada).resultado, LecturaArchivo::Resultado::DemasiadoGrande);
  EXPECT_TRUE(nada.texto.empty());
  const LecturaArchivo comienzo = disco.Leer(ruta, 10);
  EXPECT_EQ(comienzo.resultado, LecturaArchivo::Resultado::Leido);
  EXPECT_EQ(comienzo.contenido, texto.substr(0, 10));
  EXPECT_TRUE(comienzo.cortado);
  const LecturaArchivo todo = disco.Leer(ruta, texto.size());
  EXPECT_TRUE(todo.contenido == texto);
  EXPECT_FALSE(todo.cortado);
}

// Una línea de más de kLargoMaximoDeLinea es ilegible aunque sea un registro con blancos de relleno;
// las demás se leen igual, y nada de ella se guarda.
TEST(FormatoRegistro, UnaLineaDemasiadoLargaEsIlegible) {
  const std::string linea = "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15";
  // Con su CR, la justa mide el máximo; la larga, sin CR, uno más.
  const std::string justa = std::string(kLargoMaximoDeLinea - linea.size() - 1, ' ') + linea;
  const std::string larga = "  " + justa;
  for (const std::size_t parte : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20}) {
    DiscoEnMemoria disco;
    disco.parte = parte;
    disco.archivos["activity.log"] = justa + "\r\n" + larga + "\n" + linea + "\r\n" + std::string(100000, 'x');
    const LecturaRegistros l = LeerRegistros(disco, "activity.log");
    EXPECT_EQ(l.registros.size(), 2u) << parte;
    EXPECT_EQ(l.lineasIlegibles, 2u) << parte;
    EXPECT_EQ(l.primeraIlegible, 2u) << parte;
  }
}

// El disco entrega el archivo de a partes: cortado en cualquier lugar (dentro de la marca UTF-8, de
// una fecha, entre CR y LF) se lee lo mismo que entero.
TEST(FormatoRegistro, PartidoEnCualquierLugarSeLeeIgual) {
  const std::string texto =
      "\xEF\xBB\xBF#2026-12-20 10:00:00#,#2026-12-20 10:05:00#,5,0.0625\r\n"
      "basura\r\n"
      "  #2026-12-21 10:00:00#, #2026-12-21 10:01:00#,1,.0125\n"
      "\r\n"
      "#2026-12-22 10:00:00#,#2026-12-22 10:12:00#,12,0.15";
  const LecturaRegistros entero = LeerTextoRegistros(texto);
  ASSERT_EQ(entero.registros.size(), 3u);
  ASSERT_EQ(entero.lineasIlegibles, 1u);
  for (std::size_t parte = 1; parte <= texto.size(); ++parte) {
    DiscoEnMemoria disco;
    disco.parte = parte;
    disco.archivos["activity.log"] = texto;
    const LecturaRegistros l = LeerRegistros(disco, "activity.log");
    EXPECT_EQ(l.registros, entero.registros) << parte;
    EXPECT_EQ(l.lineasIlegibles, 1u) << parte;
    EXPECT_EQ(l.primeraIlegible, 2u) << parte;
  }
  // Un archivo de uno o dos bytes del comienzo de la marca es texto, no marca.
  EXPECT_EQ(LeerTextoRegistros("\xEF\xBB").lineasIlegibles, 1u);
  EXPECT_EQ(LeerTextoRegistros("\xEF\xBB\xBF").lineasIlegibles, 0u);
}

// Agregar tras una última línea sin su salto: con CR LF si le falta todo, con LF solo si termina en un
// CR suelto (que queda así en el CR LF del programa), y nada si ya termina en LF.
TEST(RegistroEnDisco, ElSaltoQueFaltaSeCompletaSinEstropearLaLineaAnterior) {
  const std::string previo = "#2026-12-20 10:00:00#,#2026-12-20 10:05:00#,5,0.0625";
  const struct {
    const char* final;
    const char* agregado;
  } casos[] = {{"\r", "\n"}, {"", "\r\n"}, {"\n", ""}, {"\r\n", ""}};
  for (const auto& caso : casos) {
    DirectorioTemporal dir;
    DiscoDelSistema disco;
    const std::string ruta = dir / "activity.log";
    DirectorioTemporal::Escribir(ruta, previo + caso.final);
    ASSERT_EQ(AgregarRegistro(disco, ruta, kEjemplo), std::nullopt);
    EXPECT_EQ(DirectorioTemporal::Leer(ruta), previo + caso.final + caso.agregado + kLineaEjemplo);
    const LecturaRegistros l = LeerRegistros(disco, ruta);
    EXPECT_EQ(l.registros.size(), 2u) << caso.final;
    EXPECT_EQ(l.lineasIlegibles, 0u) << caso.final;
  }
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
        "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,5,0.15", "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,inf,0.15",
        "#2026-02-30 17:17:25#,#2026-12-22 17:29:40#,12,0.15",
        "#2026-12-22 17:1#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15",
        "2026-12-22 17:17:25,2026-12-22 17:29:40,12,0.15"}) {
    EXPECT_FALSE(LeerLineaRegistro(mala).has_value()) << mala;
  }
}

// Los minutos se escriben enteros, pero el formato los lee como número: «12.0» o «12.5» (de otro
// programa, o editado a mano) son minutos, y el registro cuenta en el informe.
TEST(FormatoRegistro, LosMinutosSeLeenComoNumero) {
  const struct {
    const char* minutos;
    float leidos;
  } casos[] = {{"12", 12},
               {"12.0", 12},
               {"12.5", 12.5f},
               {".5", 0.5f},
               {"+3", 3},
               {"-0", -0.0f},
               {"99999999999", 99999999999.0f},
               {"2147483648", 2147483648.0f}};
  for (const auto& caso : casos) {
    const std::string linea = std::string("#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,") + caso.minutos + ",0.15";
    const auto leido = LeerLineaRegistro(linea);
    ASSERT_TRUE(leido.has_value()) << caso.minutos;
    EXPECT_EQ(leido->Minutos, caso.leidos) << caso.minutos;
    const LecturaRegistros l = LeerTextoRegistros(linea + "\r\n");
    ASSERT_EQ(l.registros.size(), 1u) << caso.minutos;
    EXPECT_EQ(l.registros[0].Minutos, caso.leidos) << caso.minutos;
    // Y escritos de vuelta, sin exponente, se leen igual.
    EXPECT_EQ(LeerLineaRegistro(TextoRegistro(*leido).substr(0, TextoRegistro(*leido).size() - 2))->Minutos,
              caso.leidos)
        << caso.minutos;
  }
  EXPECT_EQ(TextoRegistro({CrearFechaHora(2026, 12, 22), CrearFechaHora(2026, 12, 22, 0, 12), 12.5f, 0.15f}),
            "#2026-12-22#,#2026-12-22 00:12:00#,12.5,0.15\r\n");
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

// Las líneas con la forma propia del escritor se leen sin buscar antes su final; cómo termina una
// línea debe decidir igual que en cualquier otra.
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
           // Un CR suelto termina la línea como un LF: tras él, "\r\n" es una línea en blanco.
           {linea + "\r\r\n" + linea, 2, 0},
           {linea + "\r" + linea + "\r" + linea, 3, 0},
           {linea + "\n\r" + linea, 2, 0},
           {linea + " \r" + linea, 2, 0},
           {linea + "x\r" + linea, 1, 1},
           {"  " + linea + "\r" + linea, 2, 0},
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
           {linea.substr(0, 44) + "2147483648,0.15\r\n", 1, 0},
           {linea.substr(0, 44) + "12.5,0.15\r\n", 1, 0},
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

// Un archivo editado a mano en sistemas distintos mezcla los tres fines de línea: CR LF, LF y un CR
// suelto. Cada uno termina su línea, ningún registro entero se pierde y las líneas se cuentan como
// las separa un editor, leído del archivo de una vez o en partes de cualquier tamaño.
TEST(RegistroEnDisco, LosTresFinesDeLineaMezcladosDejanCadaRegistro) {
  const std::string registros[] = {
      "#2026-12-19 10:00:00#,#2026-12-19 10:05:00#,5,0.0625",
      "#2026-12-20 10:00:00#,#2026-12-20 10:01:00#,1,0.0125",
      "#2026-12-21 10:00:00#,#2026-12-21 10:12:00#,12,0.15",
      "#2026-12-22 10:00:00#,#2026-12-22 10:02:00#,2,0.025",
  };
  const struct {
    std::string texto;
    std::size_t ilegibles, primera;
  } casos[] = {
      {registros[0] + "\r\n" + registros[1] + "\n" + registros[2] + "\r" + registros[3] + "\r\n", 0, 0},
      {registros[0] + "\r" + registros[1] + "\r" + registros[2] + "\r" + registros[3] + "\r", 0, 0},
      {registros[0] + "\r\r\n" + registros[1] + "\n\r" + registros[2] + "\r\n\n" + registros[3], 0, 0},
      // La línea ilegible es la que un editor muestra en ese lugar.
      {registros[0] + "\r" + "basura\n" + registros[1] + "\r\n" + registros[2] + "\r" + registros[3], 1, 2},
      {registros[0] + "\r\n" + registros[1] + "\r" + "basura" + "\r" + registros[2] + "\n" + registros[3], 1, 3},
  };
  for (const auto& caso : casos) {
    DirectorioTemporal dir;
    DiscoDelSistema disco;
    const std::string ruta = dir / "activity.log";
    DirectorioTemporal::Escribir(ruta, caso.texto);
    const LecturaRegistros l = LeerRegistros(disco, ruta);
    ASSERT_EQ(l.registros.size(), 4u) << caso.texto;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(l.registros[i], *LeerLineaRegistro(registros[i])) << i;
    EXPECT_EQ(l.lineasIlegibles, caso.ilegibles) << caso.texto;
    EXPECT_EQ(l.primeraIlegible, caso.primera) << caso.texto;
    for (std::size_t parte = 1; parte <= caso.texto.size(); ++parte) {
      DiscoEnMemoria enMemoria;
      enMemoria.parte = parte;
      enMemoria.archivos["activity.log"] = caso.texto;
      const LecturaRegistros p = LeerRegistros(enMemoria, "activity.log");
      EXPECT_EQ(p.registros, l.registros) << parte;
      EXPECT_EQ(p.lineasIlegibles, caso.ilegibles) << parte;
      EXPECT_EQ(p.primeraIlegible, caso.primera) << parte;
    }
  }
}

// Cada manera de leer mal el registro tiene su aviso, y una lectura limpia no avisa nada.
TEST(AvisoDeLectura, DiceQuePasoConElArchivo) {
  const auto con = [](auto cambiar) {
    LecturaRegistros lectura;
    cambiar(lectura);
    return lectura;
  };
  const struct {
    LecturaRegistros lectura;
    bool hayFilas;
    std::string aviso;
  } casos[] = {
      {con([](LecturaRegistros&) {}), true, ""},
      {con([](LecturaRegistros& l) { l.falta = true; }), false, textos::kFaltaElRegistro},
      {con([](LecturaRegistros& l) { l.demasiadoGrande = true; }), false,
       "El archivo activity.log mide más de 256 MB: es demasiado grande para un registro de conexiones, y el "
       "informe no lo lee."},
      {con([](LecturaRegistros& l) { l.sinMemoria = true; }), false,
       "No hay memoria suficiente para leer el archivo activity.log."},
      {con([](LecturaRegistros& l) { l.error = "permiso denegado"; }), false,
       "No se pudo leer el archivo activity.log: permiso denegado."},
      {con([](LecturaRegistros& l) { l.lineasIlegibles = 1, l.primeraIlegible = 3; }), true,
       "Una línea de activity.log no se pudo leer (la línea 3); el informe muestra las demás."},
      {con([](LecturaRegistros& l) { l.lineasIlegibles = 1, l.primeraIlegible = 1; }), false,
       "Una línea de activity.log no se pudo leer (la línea 1)."},
      {con([](LecturaRegistros& l) { l.lineasIlegibles = 4, l.primeraIlegible = 2; }), true,
       "4 líneas de activity.log no se pudieron leer (la primera es la línea 2); el informe muestra las demás."},
  };
  for (const auto& caso : casos) EXPECT_EQ(AvisoDeLectura(caso.lectura, caso.hayFilas), caso.aviso);
}

}  // namespace
