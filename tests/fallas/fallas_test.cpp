// SPDX-License-Identifier: GPL-3.0-or-later
// Fallas del disco y de los archivos, con archivos de verdad: pase lo que pase, el corte termina,
// nada de lo que ya estaba en el disco se estropea y un registro que no se pudo escribir le llega al
// usuario.
// Las mismas pruebas corren en Windows bajo wine (tests/wine/), contra el adaptador de archivos de Windows.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>

#include "arranque.h"
#include "conexion.h"
#include "directorio_temporal.h"
#include "disco_del_sistema.h"
#include "estado.h"
#include "fakes.h"
#include "lectura_en_dos.h"
#include "registro.h"
#include "tarifa.h"
#include "textos.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string kPrevio =
    "#2026-12-20 10:00:00#,#2026-12-20 10:05:00#,5,0.0625\r\n"
    "#2026-12-21 10:00:00#,#2026-12-21 10:01:00#,1,0.0125\r\n";

// El núcleo con archivos de verdad y falsos para todo lo demás.
struct Programa {
  MarcadoFalso marcado;
  TemporizadorFalso temporizador;
  DialogosGrabados dialogos;
  RelojFalso reloj;
  RegionalArgentina regional;
  DiscoDelSistema disco;
  ProgramaFalso programa;
  Puertos puertos{marcado, temporizador, dialogos, reloj, regional, disco, programa};
  EstadoSesion estado;
  VistaGrabada vista;

  explicit Programa(const std::string& directorio, const std::string& datos = "", bool instalado = false) {
    reloj.ahora = CrearFechaHora(2026, 12, 22, 17, 17, 25);
    dialogos.respuestas = {"0,0125", "0,0118"};
    Arrancar(estado, vista, puertos, Directorios{directorio, datos, instalado});
  }
  // Una conexión del largo dado, cortada por el usuario.
  void Conexion(std::chrono::seconds duracion) {
    Conectar(estado, vista, puertos);
    for (auto s = 0s; s < duracion; s += 1s) {
      reloj.Avanzar(1000ms);
      PulsoMedidor(estado, vista, puertos);
    }
    Cortar(estado, vista, puertos);
  }
  void EsperarCorteCompleto() const {
    EXPECT_EQ(marcado.colgados, 1);
    EXPECT_FALSE(temporizador.activo);
    EXPECT_EQ(vista.tooltip, textos::kDesconectado);
    EXPECT_EQ(estado.sngGasto, 0.0f);
  }
};

std::optional<std::string> Contenido(const std::string& ruta) {
  if (!fs::exists(RutaUtf8(ruta))) return std::nullopt;
  return DirectorioTemporal::Leer(ruta);
}

const char* const kAvisoEsperado =
    "\n\nComienzo: 22/12/26 17:17:25\nFin: 22/12/26 17:29:40\nMinutos: 12\nGasto total: $ 0,15";

// Un dispositivo en lugar de activity.log (aquí un enlace a /dev/full, que bajo wine tiende
// tests/wine/): no es un archivo común, así que no se escribe en él. El corte termina igual y el aviso
// da el motivo y los valores de la conexión.
TEST(Fallas, UnDispositivoEnLugarDelRegistro) {
  DirectorioTemporal temporal;
  const std::optional<std::string> dir = CarpetaConRegistroLleno(temporal);
  if (!dir) GTEST_SKIP() << "sin la carpeta con activity.log en /dev/full que tiende tests/wine/";
  DirectorioTemporal::Escribir(EnCarpeta(*dir, "net.cfg"), "0.0125,0.0118\r\n");
  Programa p(*dir);
  p.Conexion(12min + 15s);
  p.EsperarCorteCompleto();
  ASSERT_EQ(p.dialogos.mensajes.size(), 1u);
  EXPECT_EQ(p.dialogos.mensajes[0].texto,
            std::string("No se pudo guardar la conexión en activity.log: es un dispositivo, no un archivo común") +
                kAvisoEsperado);
}

#ifndef _WIN32
// Corre la prueba en otro proceso (para límites del sistema o espacios de nombres que no deben tocar
// al resto) y devuelve lo que ella devuelve: vacío si anduvo, "omitida: …" si no pudo correr aquí, o
// qué falló; también si el proceso murió.
std::string EnOtroProceso(const std::function<std::string()>& prueba) {
  int tubo[2];
  if (::pipe(tubo) != 0) return "pipe falló";
  const pid_t hijo = ::fork();
  if (hijo == 0) {
    ::close(tubo[0]);
    std::string resultado;
    try {
      resultado = prueba();
    } catch (const std::exception& e) {
      resultado = std::string("excepción: ") + e.what();
    }
    if (::write(tubo[1], resultado.data(), resultado.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(tubo[1]);
  std::string resultado;
  char bloque[512];
  for (ssize_t n; (n = ::read(tubo[0], bloque, sizeof bloque)) > 0;)
    resultado.append(bloque, static_cast<std::size_t>(n));
  ::close(tubo[0]);
  int estado = 0;
  ::waitpid(hijo, &estado, 0);
  if (WIFSIGNALED(estado)) return "el proceso terminó por la señal " + std::to_string(WTERMSIG(estado));
  if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return "el proceso terminó con " + std::to_string(estado);
  return resultado;
}

void Comprobar(const std::string& resultado) {
  if (resultado.rfind("omitida: ", 0) == 0) GTEST_SKIP() << resultado;
  EXPECT_EQ(resultado, "");
}

// Un disco lleno de verdad, sin ser root: un tmpfs chico montado en un espacio de nombres propio.
// Devuelve por qué no se pudo, o vacío.
std::string MontarDiscoChico(const std::string& carpeta, const char* tamanio) {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("omitida: unshare: ") + std::strerror(errno);
  DirectorioTemporal::Escribir("/proc/self/setgroups", "deny");
  DirectorioTemporal::Escribir("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
  DirectorioTemporal::Escribir("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
  const std::string opciones = std::string("size=") + tamanio;
  if (::mount("cronotasa", carpeta.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, opciones.c_str()) != 0)
    return std::string("omitida: mount: ") + std::strerror(errno);
  return {};
}

// Llena el disco de la carpeta con un archivo de relleno hasta que no entra ni un byte más.
void Llenar(const std::string& carpeta) {
  const int fd = ::open((carpeta + "/relleno").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const std::string bloque(4096, 'r');
  while (::write(fd, bloque.data(), bloque.size()) > 0) {
  }
  while (::write(fd, bloque.data(), 1) > 0) {
  }
  ::close(fd);
}

// Cuántas entradas tiene la carpeta: un temporal que quedó atrás se nota como una de más.
std::size_t Entradas(const DirectorioTemporal& dir) {
  std::size_t entradas = 0;
  for ([[maybe_unused]] const auto& entrada : fs::directory_iterator(dir.ruta())) ++entradas;
  return entradas;
}

// El disco lleno de verdad: el corte termina, el aviso da el motivo y los valores, el registro queda
// como estaba (su tamaño justo en el borde de una página, para que agregar pida lugar nuevo); y unos
// precios nuevos que no entran dejan los anteriores.
TEST(Fallas, DiscoLleno) {
  DirectorioTemporal dir;
  Comprobar(EnOtroProceso([&dir]() -> std::string {
    if (std::string motivo = MontarDiscoChico(dir.ruta(), "64k"); !motivo.empty()) return motivo;
    std::string previo = kPrevio;
    while (previo.size() < 4096) previo += "\r\n";
    DirectorioTemporal::Escribir(dir / "net.cfg", "0.0125,0.0118\r\n");
    DirectorioTemporal::Escribir(dir / "activity.log", previo);
    Programa p(dir.ruta());
    Llenar(dir.ruta());
    p.Conexion(12min + 15s);
    std::string fallas;
    if (p.marcado.colgados != 1 || p.temporizador.activo) fallas += "no colgó; ";
    const std::string esperado =
        std::string("No se pudo guardar la conexión en activity.log: no queda espacio en el disco") + kAvisoEsperado;
    if (p.dialogos.mensajes.size() != 1 || p.dialogos.mensajes[0].texto != esperado) fallas += "otro aviso; ";
    if (DirectorioTemporal::Leer(dir / "activity.log") != previo) fallas += "el registro cambió; ";
    if (p.disco.Reemplazar(dir / "net.cfg", std::string(8192, '9') + "\r\n") != "no queda espacio en el disco")
      fallas += "Reemplazar no dio el motivo; ";
    if (DirectorioTemporal::Leer(dir / "net.cfg") != "0.0125,0.0118\r\n") fallas += "net.cfg cambió; ";
    if (Entradas(dir) != 3) fallas += "quedó un temporal; ";
    return fallas;
  }));
}

// "Cambiar precios…" con el disco lleno de verdad: el aviso da el motivo, siguen los precios de
// antes (una conexión se cobra con ellos), net.cfg queda como estaba y no queda ningún temporal.
TEST(Fallas, CambiarPreciosConElDiscoLlenoDejaLosDeAntes) {
  DirectorioTemporal dir;
  Comprobar(EnOtroProceso([&dir]() -> std::string {
    if (std::string motivo = MontarDiscoChico(dir.ruta(), "64k"); !motivo.empty()) return motivo;
    DirectorioTemporal::Escribir(dir / "net.cfg", "0.0125,0.0118\r\n");
    Programa p(dir.ruta());
    Llenar(dir.ruta());
    p.dialogos.respuestas = {"0,03", "0,02"};
    CambiarPrecios(p.estado, p.vista, p.puertos);
    std::string fallas;
    const std::string esperado = "No se pudo guardar la tarifa en " + (dir / "net.cfg") +
                                 ": no queda espacio en el disco. Siguen valiendo los precios anteriores.";
    if (p.dialogos.preguntas.size() != 2 || p.dialogos.preguntas[0].predeterminado != "0,0125")
      fallas += "otras preguntas; ";
    if (p.dialogos.mensajes.size() != 1 || p.dialogos.mensajes[0].texto != esperado) fallas += "otro aviso; ";
    if (p.estado.tarifa.sngPrecioAlta != 0.0125f || p.estado.tarifa.sngPrecioBaja != 0.0118f)
      fallas += "cambiaron los precios; ";
    if (DirectorioTemporal::Leer(dir / "net.cfg") != "0.0125,0.0118\r\n") fallas += "net.cfg cambió; ";
    if (Entradas(dir) != 2) fallas += "quedó un temporal; ";
    return fallas;
  }));
}

// Lo que no es un archivo común en lugar de activity.log: un dispositivo (el que se traga todo, el
// que siempre está lleno, el que no se acaba), una tubería sin nadie o con alguien del otro lado, o
// un enlace a uno de ellos. "Cortar" cuelga enseguida (nada espera en la tubería) y el aviso trae los
// valores de la conexión; nada llega al otro lado.
TEST(Fallas, UnRegistroQueNoEsUnArchivoComunNoDetieneElCorte) {
  const std::string kDispositivo = "es un dispositivo, no un archivo común";
  const std::string kTuberia = "es una tubería (FIFO), no un archivo común";
  enum Tipo { kEnlaceA, kTuberiaSola, kTuberiaConLector };
  const struct {
    Tipo tipo;
    const char* destino;
    std::string motivo;
  } casos[] = {{kEnlaceA, "/dev/full", kDispositivo},
               {kEnlaceA, "/dev/null", kDispositivo},
               {kEnlaceA, "/dev/zero", kDispositivo},
               {kTuberiaSola, "", kTuberia},
               {kTuberiaConLector, "", kTuberia}};
  ::alarm(60);  // si algo esperara en la tubería, la prueba termina en vez de quedarse colgada
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.destino + caso.motivo);
    DirectorioTemporal dir;
    DirectorioTemporal::Escribir(dir / "net.cfg", "0.0125,0.0118\r\n");
    if (caso.tipo == kEnlaceA) {
      fs::create_symlink(caso.destino, dir / "activity.log");
    } else {
      ASSERT_EQ(::mkfifo((dir / "activity.log").c_str(), 0600), 0);
    }
    const int lector =
        caso.tipo == kTuberiaConLector ? ::open((dir / "activity.log").c_str(), O_RDONLY | O_NONBLOCK) : -1;
    Programa p(dir.ruta());
    EXPECT_EQ(std::count(p.vista.llamadas.begin(), p.vista.llamadas.end(), "DeshabilitarInforme"), 0);
    const auto antes = std::chrono::steady_clock::now();
    p.Conexion(12min + 15s);
    EXPECT_LT(std::chrono::steady_clock::now() - antes, 2s);
    p.EsperarCorteCompleto();
    ASSERT_EQ(p.dialogos.mensajes.size(), 1u);
    EXPECT_EQ(p.dialogos.mensajes[0].texto,
              "No se pudo guardar la conexión en activity.log: " + caso.motivo + kAvisoEsperado);
    if (lector >= 0) {
      char byte = 0;
      EXPECT_LE(::read(lector, &byte, 1), 0);
      ::close(lector);
    }
  }
  ::alarm(0);
}

#endif

// Una escritura que el sistema corta (aquí un límite de tamaño de archivo, como lo haría un disco
// lleno) deja el archivo como estaba: ninguna media línea. No entra nada, o solo los primeros 10 bytes.
#ifndef _WIN32
TEST(Fallas, UnaEscrituraCortadaNoDejaMediaLinea) {
  for (const rlim_t extra : {rlim_t{0}, rlim_t{10}}) {
    DirectorioTemporal dir;
    DirectorioTemporal::Escribir(dir / "net.cfg", "0.0125,0.0118\r\n");
    DirectorioTemporal::Escribir(dir / "activity.log", kPrevio);
    Programa p(dir.ruta());
    const pid_t hijo = ::fork();
    if (hijo == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limite{kPrevio.size() + extra, kPrevio.size() + extra};
      ::setrlimit(RLIMIT_FSIZE, &limite);
      p.Conexion(12min + 15s);
      const bool bien =
          p.marcado.colgados == 1 && p.dialogos.mensajes.size() == 1 &&
          p.dialogos.mensajes[0].texto.find("el archivo superó el tamaño máximo permitido") != std::string::npos;
      ::_exit(bien ? 0 : 1);
    }
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << "extra " << extra;
    EXPECT_EQ(DirectorioTemporal::Leer(dir / "activity.log"), kPrevio) << "extra " << extra;
  }
}
#else
// Windows no tiene límite de tamaño por proceso: tests/wine/ corre este programa bajo el de Linux
// (SIGXFSZ ignorada), que wine informa como el error 31, y dice en CRONOTASA_LIMITE_DE_ARCHIVO
// cuántos bytes admite. El registro previo se completa con una línea en blanco hasta dejar 0 o 10.
TEST(Fallas, UnaEscrituraCortadaNoDejaMediaLinea) {
  const std::optional<std::string> limite = TendidoDesdeLinux("CRONOTASA_LIMITE_DE_ARCHIVO");
  if (!limite) GTEST_SKIP() << "corre solo bajo el límite de tamaño de archivo que pone tests/wine/";
  for (const std::size_t extra : {std::size_t{0}, std::size_t{10}}) {
    const std::size_t relleno = std::stoul(*limite) - extra - kPrevio.size();
    ASSERT_GE(relleno, 2u);
    const std::string previo = kPrevio + std::string(relleno - 2, ' ') + "\r\n";
    DirectorioTemporal dir;
    DirectorioTemporal::Escribir(dir / "net.cfg", "0.0125,0.0118\r\n");
    DirectorioTemporal::Escribir(dir / "activity.log", previo);
    Programa p(dir.ruta());
    p.Conexion(12min + 15s);
    p.EsperarCorteCompleto();
    ASSERT_EQ(p.dialogos.mensajes.size(), 1u) << "extra " << extra;
    EXPECT_EQ(p.dialogos.mensajes[0].texto.rfind("No se pudo guardar la conexión en activity.log: ", 0), 0u)
        << p.dialogos.mensajes[0].texto;
    EXPECT_EQ(DirectorioTemporal::Leer(dir / "activity.log"), previo) << "extra " << extra;
  }
}
#endif

TEST(Fallas, RegistroDeSoloLectura) {
  DirectorioTemporal dir;
  DirectorioTemporal::Escribir(dir / "net.cfg", "0.0125,0.0118\r\n");
  DirectorioTemporal::Escribir(dir / "activity.log", kPrevio);
  fs::permissions(dir / "activity.log", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Programa p(dir.ruta());
  EXPECT_EQ(std::count(p.vista.llamadas.begin(), p.vista.llamadas.end(), "DeshabilitarInforme"), 0);
  p.Conexion(12min + 15s);
  p.EsperarCorteCompleto();
  ASSERT_EQ(p.dialogos.mensajes.size(), 1u);
  EXPECT_EQ(p.dialogos.mensajes[0].texto,
            std::string("No se pudo guardar la conexión en activity.log: permiso denegado") + kAvisoEsperado);
  EXPECT_EQ(DirectorioTemporal::Leer(dir / "activity.log"), kPrevio);
}

TEST(Fallas, DirectorioDelProgramaDeSoloLectura) {
  DirectorioTemporal temporal;
  const std::optional<std::string> dir = CarpetaDeSoloLectura(temporal);
  if (!dir) GTEST_SKIP() << "sin la carpeta de solo lectura que tiende tests/wine/";
  Programa p(*dir);
  // Los precios valen para esta ejecución y se avisa que no se guardaron.
  EXPECT_EQ(p.estado.tarifa.sngPrecioAlta, 0.0125f);
  ASSERT_EQ(p.dialogos.mensajes.size(), 1u);
  EXPECT_EQ(p.dialogos.mensajes[0].texto,
            "No se pudo guardar la tarifa en " + EnCarpeta(*dir, "net.cfg") + ": permiso denegado");
  p.Conexion(12min + 15s);
  p.EsperarCorteCompleto();
  ASSERT_EQ(p.dialogos.mensajes.size(), 2u);
  EXPECT_EQ(p.dialogos.mensajes[1].texto,
            std::string("No se pudo guardar la conexión en activity.log: permiso denegado") + kAvisoEsperado);
  EXPECT_TRUE(fs::is_empty(RutaUtf8(*dir)));
}

// Junto al programa siempre que haya algo suyo allí o se pueda escribir; si no, en la carpeta de datos
// del usuario, creada con las que le falten por encima.
namespace donde {

using Texto = std::optional<std::string>;
const std::string kTarifa = "0.0125,0.0118\r\n";
const std::string kGuardada = "0.02,0.01\r\n";  // con ella la misma conexión cuesta 0,24
const std::string kCon015 = "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15\r\n";
const std::string kCon024 = "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.24\r\n";
enum Lugar { kPrograma, kDatos };
struct Caso {
  const char* nombre;
  bool escribible;
  Texto cfgAntes, logAntes;
  Lugar lugar;
  std::vector<std::string> avisos;  // cómo empieza cada aviso, en orden
  Texto cfgDespues, logDespues;
  bool casaDeSoloLectura = false;
  bool instalado = false;  // corre desde la carpeta de instalación
};
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nombre; }

// clang-format off
const std::vector<Caso> kCasos{
    {"SePuedeEscribirJuntoAlPrograma", true, {}, {}, kPrograma, {}, kTarifa, kCon015},
    {"SoloLecturaConNetCfg", false, kGuardada, {}, kPrograma,
     {"No se pudo guardar la conexión en activity.log: permiso denegado"}, kGuardada, {}},
    {"SoloLecturaConActivityLog", false, {}, kPrevio, kPrograma, {"No se pudo guardar la tarifa en "}, {},
     kPrevio + kCon015},
    {"SoloLecturaConLosDos", false, kGuardada, kPrevio, kPrograma, {}, kGuardada, kPrevio + kCon024},
    {"SoloLecturaYSinNadaSuyo", false, {}, {}, kDatos, {}, kTarifa, kCon015},
    // La causa, una vez y con la carpeta; después solo lo que no se guardó de la conexión.
    {"TampocoSePuedeCrearLaCarpetaDeDatos", false, {}, {}, kDatos,
     {"No se pudo crear la carpeta de datos ", "No se pudo guardar la conexión en activity.log: "}, {}, {}, true},
    // Instalado, aunque se pueda escribir ahí (root en /usr/bin), los archivos no van con el programa...
    {"InstaladoDondeSePuedeEscribir", true, {}, {}, kDatos, {}, kTarifa, kCon015, false, true},
    // ...salvo que ya estén ahí: se siguen usando donde están.
    {"InstaladoConNetCfgJunto", true, kGuardada, {}, kPrograma, {}, kGuardada, kCon024, false, true},
    {"InstaladoConActivityLogJunto", true, {}, kPrevio, kPrograma, {}, kTarifa, kPrevio + kCon015, false, true},
};
// clang-format on

class DondeVivenLosArchivos : public ::testing::TestWithParam<Caso> {};

TEST_P(DondeVivenLosArchivos, EnElLugarQueCorresponde) {
  const Caso& c = GetParam();
  DirectorioTemporal temporal;
  DirectorioTemporal temporalCasa;
  std::string dir = temporal.ruta();
  std::string casa = temporalCasa.ruta();
  if (c.cfgAntes) DirectorioTemporal::Escribir(EnCarpeta(dir, "net.cfg"), *c.cfgAntes);
  if (c.logAntes) DirectorioTemporal::Escribir(EnCarpeta(dir, "activity.log"), *c.logAntes);
  if (!c.escribible) {
#ifdef _WIN32
    if (c.cfgAntes || c.logAntes) {
      GTEST_SKIP() << "en Windows no se puede escribir en una carpeta según su ACL, que wine no aplica; "
                      "tests/wine/ tiende solo una carpeta vacía sin permiso de escritura";
    }
#endif
    const std::optional<std::string> soloLectura = CarpetaDeSoloLectura(temporal);
    if (!soloLectura) GTEST_SKIP() << "sin la carpeta de solo lectura que tiende tests/wine/";
    dir = *soloLectura;
  }
  if (c.casaDeSoloLectura) {
    // En Windows es la misma carpeta vacía: tampoco allí se puede crear nada.
    const std::optional<std::string> soloLectura = CarpetaDeSoloLectura(temporalCasa);
    if (!soloLectura) GTEST_SKIP() << "sin la carpeta de solo lectura que tiende tests/wine/";
    casa = *soloLectura;
  }
  // Una cuenta nueva: ni siquiera existe ~/.local.
  const std::string datos = EnCarpeta(EnCarpeta(EnCarpeta(casa, ".local"), "share"), "cronotasa");
  Programa p(dir, datos, c.instalado);
  p.Conexion(12min + 15s);

  const std::string lugar = c.lugar == kPrograma ? dir : datos;
  EXPECT_EQ(p.estado.strRutaConfig, EnCarpeta(lugar, "net.cfg"));
  EXPECT_EQ(p.estado.strRutaRegistro, EnCarpeta(lugar, "activity.log"));
  ASSERT_EQ(p.dialogos.mensajes.size(), c.avisos.size());
  for (std::size_t i = 0; i < c.avisos.size(); ++i) {
    EXPECT_EQ(p.dialogos.mensajes[i].texto.rfind(c.avisos[i], 0), 0u) << p.dialogos.mensajes[i].texto;
  }
  EXPECT_EQ(Contenido(EnCarpeta(lugar, "net.cfg")), c.cfgDespues);
  EXPECT_EQ(Contenido(EnCarpeta(lugar, "activity.log")), c.logDespues);
  EXPECT_EQ(fs::exists(RutaUtf8(EnCarpeta(casa, ".local"))), c.lugar == kDatos && !c.casaDeSoloLectura);
  if (c.lugar == kDatos) {
    EXPECT_TRUE(fs::is_empty(RutaUtf8(dir)));
  }
}

INSTANTIATE_TEST_SUITE_P(Fallas, DondeVivenLosArchivos, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso>& info) { return std::string(info.param.nombre); });

}  // namespace donde

TEST(Fallas, NetCfgDanadoQueNoSePuedeReescribir) {
  DirectorioTemporal dir;
  DirectorioTemporal::Escribir(dir / "net.cfg", "basura\r\n");
  fs::permissions(dir / "net.cfg", fs::perms::owner_read);
  Programa p(dir.ruta());
  EXPECT_EQ(p.estado.tarifa.sngPrecioAlta, 0.0125f);
  EXPECT_EQ(p.estado.tarifa.sngPrecioBaja, 0.0118f);
  ASSERT_EQ(p.dialogos.mensajes.size(), 2u);
  EXPECT_EQ(p.dialogos.mensajes[1].texto,
            "No se pudo guardar la tarifa en " + (dir / "net.cfg") + ": permiso denegado");
  EXPECT_EQ(DirectorioTemporal::Leer(dir / "net.cfg"), "basura\r\n");
}

// "Cambiar precios…" con net.cfg de solo lectura, o con la carpeta del programa de solo lectura (ahí
// no se puede crear el temporal): el aviso da el motivo, siguen los precios de antes y una conexión se
// cobra con ellos; net.cfg queda como estaba.
TEST(Fallas, CambiarPreciosSinPoderEscribirDejaLosDeAntes) {
  for (const bool carpeta : {false, true}) {
#ifdef _WIN32
    if (carpeta) continue;  // wine no aplica los permisos de las carpetas
#endif
    SCOPED_TRACE(carpeta ? "carpeta de solo lectura" : "net.cfg de solo lectura");
    DirectorioTemporal dir;
    DirectorioTemporal::Escribir(dir / "net.cfg", "0.0125,0.0118\r\n");
    DirectorioTemporal::Escribir(dir / "activity.log", "");
    Programa p(dir.ruta());
    if (carpeta) {
      fs::permissions(RutaUtf8(dir.ruta()), fs::perms::owner_read | fs::perms::owner_exec);
    } else {
      fs::permissions(RutaUtf8(dir / "net.cfg"), fs::perms::owner_read);
    }
    p.dialogos.respuestas = {"0,03", "0,02"};
    CambiarPrecios(p.estado, p.vista, p.puertos);
    ASSERT_EQ(p.dialogos.mensajes.size(), 1u);
    const std::string& aviso = p.dialogos.mensajes[0].texto;
    EXPECT_EQ(aviso.rfind("No se pudo guardar la tarifa en " + (dir / "net.cfg") + ": ", 0), 0u) << aviso;
    EXPECT_NE(aviso.find("permiso denegado"), std::string::npos) << aviso;
    EXPECT_TRUE(aviso.ends_with(". Siguen valiendo los precios anteriores.")) << aviso;
    EXPECT_EQ(p.estado.tarifa.sngPrecioAlta, 0.0125f);
    EXPECT_EQ(p.estado.tarifa.sngPrecioBaja, 0.0118f);
    EXPECT_EQ(DirectorioTemporal::Leer(dir / "net.cfg"), "0.0125,0.0118\r\n");
    if (carpeta) fs::permissions(RutaUtf8(dir.ruta()), fs::perms::owner_all);
    // La conexión siguiente se cobra con los precios de siempre.
    p.Conexion(1min + 5s);
    EXPECT_EQ(DirectorioTemporal::Leer(dir / "activity.log"),
              "#2026-12-22 17:17:25#,#2026-12-22 17:18:30#,1,0.0125\r\n");
  }
}

// Un registro borrado después del arranque: el informe lo dice y el próximo corte lo vuelve a crear.
// Una carpeta en su lugar: el informe lo dice, y el corte no puede escribir ahí, así que cuelga y
// avisa con los valores de la conexión; la carpeta queda como estaba.
TEST(Fallas, UnRegistroQueDesaparecioSeReponeYUnaCarpetaSeAvisaAlCortar) {
  for (const bool carpeta : {false, true}) {
    SCOPED_TRACE(carpeta ? "carpeta" : "borrado");
    DirectorioTemporal dir;
    DirectorioTemporal::Escribir(dir / "net.cfg", "0.0125,0.0118\r\n");
    DirectorioTemporal::Escribir(dir / "activity.log", kPrevio);
    Programa p(dir.ruta());
    fs::remove(dir / "activity.log");
    if (carpeta) fs::create_directory(dir / "activity.log");
    const LecturaRegistros l = LeerRegistros(p.disco, p.estado.strRutaRegistro);
    EXPECT_EQ(l.falta, !carpeta);
    EXPECT_EQ(l.error, carpeta ? "es una carpeta, no un archivo" : "");
    p.Conexion(12min + 15s);
    p.EsperarCorteCompleto();
    if (carpeta) {
      ASSERT_EQ(p.dialogos.mensajes.size(), 1u);
      EXPECT_EQ(p.dialogos.mensajes[0].texto,
                std::string("No se pudo guardar la conexión en activity.log: es una carpeta, no un archivo") +
                    kAvisoEsperado);
      EXPECT_TRUE(fs::is_directory(dir / "activity.log"));
      EXPECT_TRUE(fs::is_empty(dir / "activity.log"));
    } else {
      EXPECT_TRUE(p.dialogos.mensajes.empty());
      EXPECT_EQ(DirectorioTemporal::Leer(dir / "activity.log"),
                "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15\r\n");
    }
  }
}

// Un activity.log disperso de un terabyte, con una conexión medida: el informe no lo lee (ni lo
// intenta), la conexión sigue, y al cortar el registro se agrega al final como siempre.
TEST(Fallas, UnRegistroDeUnTerabyteConUnaConexionAbierta) {
  DirectorioTemporal dir;
  DirectorioTemporal::Escribir(dir / "net.cfg", "0.0125,0.0118\r\n");
  DirectorioTemporal::Escribir(dir / "activity.log", kPrevio);
  constexpr std::uintmax_t kTerabyte = std::uintmax_t{1} << 40;
  std::error_code error;
  fs::resize_file(dir / "activity.log", kTerabyte, error);
  if (error) GTEST_SKIP() << "aquí no se puede hacer un archivo disperso de un terabyte: " << error.message();
  Programa p(dir.ruta());
  Conectar(p.estado, p.vista, p.puertos);
  for (int s = 0; s < 62; ++s) {
    p.reloj.Avanzar(1000ms);
    PulsoMedidor(p.estado, p.vista, p.puertos);
  }
  const auto antes = std::chrono::steady_clock::now();
  const LecturaRegistros l = LeerRegistros(p.disco, p.estado.strRutaRegistro);
  EXPECT_LT(std::chrono::steady_clock::now() - antes, 1s);
  EXPECT_TRUE(l.demasiadoGrande);
  EXPECT_TRUE(l.registros.empty());
  EXPECT_TRUE(p.temporizador.activo);
  EXPECT_EQ(p.marcado.colgados, 0);
  Cortar(p.estado, p.vista, p.puertos);
  p.EsperarCorteCompleto();
  EXPECT_TRUE(p.dialogos.mensajes.empty());
  // Tras los ceros, que no terminan en salto, el registro empieza su propio renglón.
  const std::string registro = "\r\n#2026-12-22 17:17:25#,#2026-12-22 17:18:27#,1,0.0125\r\n";
  ASSERT_EQ(fs::file_size(dir / "activity.log"), kTerabyte + registro.size());
  std::ifstream archivo(dir / "activity.log", std::ios::binary);
  archivo.seekg(static_cast<std::streamoff>(kTerabyte));
  std::string final(registro.size(), '\0');
  archivo.read(final.data(), static_cast<std::streamsize>(final.size()));
  EXPECT_EQ(final, registro);
}

#ifndef _WIN32
// La memoria virtual del proceso (VmSize), en KB, o -1: el límite de memoria se pone desde ella.
[[maybe_unused]] long MemoriaVirtualKb() {
  std::ifstream estado("/proc/self/status");
  std::string linea;
  while (std::getline(estado, linea))
    if (linea.rfind("VmSize:", 0) == 0) return std::atol(linea.c_str() + 7);
  return -1;
}

// Sin memoria para los registros, el informe se queda sin ellos pero el programa sigue: la conexión
// medida se corta y se registra como siempre. El límite de memoria no anda con AddressSanitizer.
TEST(Fallas, SinMemoriaParaElInformeLaConexionSigue) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "con AddressSanitizer un límite de memoria no significa nada";
#else
  DirectorioTemporal dir;
  DirectorioTemporal::Escribir(dir / "net.cfg", "0.0125,0.0118\r\n");
  std::string texto;
  for (int i = 0; i < 400000; ++i) texto += kPrevio.substr(0, kPrevio.find('\n') + 1);
  DirectorioTemporal::Escribir(dir / "activity.log", texto);
  Comprobar(EnOtroProceso([&dir, &texto]() -> std::string {
    Programa p(dir.ruta());
    Conectar(p.estado, p.vista, p.puertos);
    for (int s = 0; s < 62; ++s) {
      p.reloj.Avanzar(1000ms);
      PulsoMedidor(p.estado, p.vista, p.puertos);
    }
    // Lo que ya usa el proceso y 2 MB más: no alcanza para 400 000 registros.
    const long kb = MemoriaVirtualKb();
    if (kb <= 0) return "omitida: no se sabe cuánta memoria usa el proceso";
    rlimit memoria{static_cast<rlim_t>(kb + 2048) * 1024, RLIM_INFINITY};
    if (::getrlimit(RLIMIT_AS, &memoria) != 0 || memoria.rlim_max != RLIM_INFINITY)
      return "omitida: el límite de memoria ya está puesto";
    memoria.rlim_cur = static_cast<rlim_t>(kb + 2048) * 1024;
    if (::setrlimit(RLIMIT_AS, &memoria) != 0) return "omitida: setrlimit";
    const LecturaRegistros l = LeerRegistros(p.disco, p.estado.strRutaRegistro);
    memoria.rlim_cur = RLIM_INFINITY;
    ::setrlimit(RLIMIT_AS, &memoria);
    std::string fallas;
    if (!l.sinMemoria || !l.registros.empty()) fallas += "el informe no dijo que faltó memoria; ";
    if (!p.temporizador.activo) fallas += "la conexión no siguió; ";
    Cortar(p.estado, p.vista, p.puertos);
    if (p.marcado.colgados != 1) fallas += "no colgó; ";
    if (!p.dialogos.mensajes.empty()) fallas += "avisó: " + p.dialogos.mensajes[0].texto + "; ";
    const std::string registro = "#2026-12-22 17:17:25#,#2026-12-22 17:18:27#,1,0.0125\r\n";
    if (DirectorioTemporal::Leer(dir / "activity.log") != texto + registro) fallas += "no se registró; ";
    return fallas;
  }));
#endif
}

// El informe lee un registro grande en dos hilos. Con la memoria justa para leerlo en uno (sin lugar
// para la pila de otro hilo) lo lee igual, entero; con menos, dice que faltó memoria. Nunca se cae.
TEST(Fallas, ConPocaMemoriaElInformeEnDosHilosLeeEnUnoODiceQueFalto) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "con AddressSanitizer un límite de memoria no significa nada";
#else
  DirectorioTemporal dir;
  std::string texto;
  for (int i = 0; i < 400000; ++i) texto += kPrevio.substr(0, kPrevio.find('\n') + 1);
  DirectorioTemporal::Escribir(dir / "activity.log", texto);
  Comprobar(EnOtroProceso([&dir]() -> std::string {
    DiscoDelSistema disco;
    const LecturaRegistros uno = LeerRegistros(disco, dir / "activity.log");
    if (uno.registros.size() != 400000) return "un solo lector no leyó los 400 000 registros";
    std::string fallas;
    // La pila de otro hilo mide lo que el límite de la pila (32 MB sin límite): al menos 8 MB.
    rlimit pila{};
    if (::getrlimit(RLIMIT_STACK, &pila) != 0 || (pila.rlim_cur != RLIM_INFINITY && pila.rlim_cur < (8u << 20)))
      return "omitida: la pila de un hilo sería chica";
    // Lo que ya usa el proceso y 2 MB más, o 23 MB más: la mitad del archivo guardada (10,8 MB) y los
    // registros de cada mitad (5,4 MB cada una) entran; la pila del otro hilo, ya no.
    for (const long extraKb : {2048L, 23L * 1024}) {
      const long kb = MemoriaVirtualKb();
      if (kb <= 0) return "omitida: no se sabe cuánta memoria usa el proceso";
      rlimit memoria{};
      if (::getrlimit(RLIMIT_AS, &memoria) != 0 || memoria.rlim_max != RLIM_INFINITY)
        return "omitida: el límite de memoria ya está puesto";
      memoria.rlim_cur = static_cast<rlim_t>(kb + extraKb) * 1024;
      if (::setrlimit(RLIMIT_AS, &memoria) != 0) return "omitida: setrlimit";
      LecturaEnDos partido = LeerRegistrosEnDos(disco, dir / "activity.log");
      memoria.rlim_cur = RLIM_INFINITY;
      ::setrlimit(RLIMIT_AS, &memoria);
      std::vector<RegistroSesion> todos = std::move(partido.lectura.registros);
      todos.insert(todos.end(), partido.siguientes.begin(), partido.siguientes.end());
      const bool igual = !partido.lectura.sinMemoria && todos == uno.registros;
      if (extraKb == 2048 && (!partido.lectura.sinMemoria || !todos.empty()))
        fallas += "con 2 MB no dijo que faltó memoria; ";
      if (extraKb > 2048 && !igual) fallas += "con 23 MB no leyó lo mismo que un solo lector; ";
    }
    return fallas;
  }));
#endif
}

// net.cfg que no es lo que parece: uno disperso de un terabyte, un enlace a un dispositivo que no se
// acaba o que está siempre lleno, una tubería (nadie escribe en ella), o un enlace a un archivo ajeno
// (una clave). El arranque no espera ni se cae: avisa que está dañado, pregunta los precios y los
// guarda en un net.cfg común nuevo; el enlace se reemplaza y aquello a lo que llevaba no se toca.
TEST(Fallas, UnNetCfgQueNoEsLoQueParece) {
  const std::string kClave = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIGNyb25vdGFzYQ usuario@casa\n";
  enum Tipo { kDisperso, kEnlaceA, kTuberia, kEnlaceAClave };
  const struct {
    const char* nombre;
    Tipo tipo;
    const char* destino;
  } casos[] = {{"disperso", kDisperso, ""},
               {"/dev/zero", kEnlaceA, "/dev/zero"},
               {"/dev/full", kEnlaceA, "/dev/full"},
               {"tubería", kTuberia, ""},
               {"enlace a una clave", kEnlaceAClave, ""}};
  ::alarm(60);
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    DirectorioTemporal dir;
    DirectorioTemporal otra;
    switch (caso.tipo) {
      case kDisperso:
        DirectorioTemporal::Escribir(dir / "net.cfg", "");
        fs::resize_file(dir / "net.cfg", std::uintmax_t{1} << 40);
        break;
      case kEnlaceA: fs::create_symlink(caso.destino, dir / "net.cfg"); break;
      case kTuberia: ASSERT_EQ(::mkfifo((dir / "net.cfg").c_str(), 0600), 0); break;
      case kEnlaceAClave:
        DirectorioTemporal::Escribir(otra / "id_ed25519.pub", kClave);
        fs::create_symlink(otra / "id_ed25519.pub", dir / "net.cfg");
        break;
    }
    Programa p(dir.ruta());
    ASSERT_EQ(p.dialogos.mensajes.size(), 1u);
    EXPECT_EQ(p.dialogos.mensajes[0].texto, textos::kNetCfgDaniado);
    EXPECT_EQ(p.dialogos.preguntas.size(), 2u);
    EXPECT_EQ(p.estado.tarifa.sngPrecioAlta, 0.0125f);
    EXPECT_EQ(fs::symlink_status(dir / "net.cfg").type(), fs::file_type::regular);
    EXPECT_EQ(DirectorioTemporal::Leer(dir / "net.cfg"), "0.0125,0.0118\r\n");
    if (caso.tipo == kEnlaceAClave) {
      EXPECT_EQ(DirectorioTemporal::Leer(otra / "id_ed25519.pub"), kClave);
    }
    EXPECT_EQ(Entradas(dir), 1u);
  }
  ::alarm(0);
}

// Reemplazar net.cfg: lo nuevo se escribe aparte y recién entero toma el lugar del anterior. Si la
// escritura se corta (límite de tamaño) o la carpeta no deja crear el temporal, los precios
// anteriores quedan y no queda ningún temporal; los permisos que tenía el archivo siguen.
TEST(Fallas, ReemplazarNetCfgNuncaDejaMediosPrecios) {
  const std::string kAnterior = "0.02,0.01\r\n";
  const std::string kNuevo = "0.0125,0.0118\r\n";
  auto soloNetCfg = [](const DirectorioTemporal& dir) { return Entradas(dir) == 1; };
  {
    DirectorioTemporal dir;
    DirectorioTemporal::Escribir(dir / "net.cfg", kAnterior);
    Comprobar(EnOtroProceso([&]() -> std::string {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limite{5, 5};
      ::setrlimit(RLIMIT_FSIZE, &limite);
      DiscoPosix disco;
      const auto motivo = disco.Reemplazar(dir / "net.cfg", kNuevo);
      return motivo == "el archivo superó el tamaño máximo permitido" ? "" : "motivo: " + motivo.value_or("ninguno");
    }));
    EXPECT_EQ(DirectorioTemporal::Leer(dir / "net.cfg"), kAnterior);
    EXPECT_TRUE(soloNetCfg(dir));
  }
  {
    DirectorioTemporal dir;
    DirectorioTemporal::Escribir(dir / "net.cfg", kAnterior);
    fs::permissions(dir.ruta(), fs::perms::owner_read | fs::perms::owner_exec);
    DiscoPosix disco;
    EXPECT_EQ(disco.Reemplazar(dir / "net.cfg", kNuevo), "permiso denegado");
    EXPECT_EQ(DirectorioTemporal::Leer(dir / "net.cfg"), kAnterior);
    EXPECT_TRUE(soloNetCfg(dir));
  }
  {
    DirectorioTemporal dir;
    DirectorioTemporal::Escribir(dir / "net.cfg", kAnterior);
    fs::permissions(dir / "net.cfg", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    DiscoPosix disco;
    EXPECT_EQ(disco.Reemplazar(dir / "net.cfg", kNuevo), std::nullopt);
    EXPECT_EQ(DirectorioTemporal::Leer(dir / "net.cfg"), kNuevo);
    EXPECT_EQ(fs::status(dir / "net.cfg").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(soloNetCfg(dir));
    fs::create_directory(dir / "carpeta");
    EXPECT_EQ(disco.Reemplazar(dir / "carpeta", kNuevo), "es una carpeta, no un archivo");
  }
}
#endif

TEST(Fallas, CienMilLineasConBasuraIntercalada) {
  std::mt19937 azar(99);
  std::string texto = "\xEF\xBB\xBF";
  std::vector<RegistroSesion> esperados;
  std::size_t basura = 0;
  FechaHora momento = CrearFechaHora(2020, 1, 1, 8);
  for (int i = 0; i < 100000; ++i) {
    switch (azar() % 10) {
      case 0: {
        std::string linea;
        const int tipo = static_cast<int>(azar() % 4);
        const std::size_t largo = tipo == 3 ? 10000 : 1 + azar() % 80;
        for (std::size_t j = 0; j < largo; ++j) {
          char c = static_cast<char>(azar() % 256);
          // Un CR suelto también termina la línea: cada línea de basura es una sola.
          if (c == '\n' || c == '\r') c = '#';
          if (tipo == 1 && j % 7 == 0) c = '\0';
          linea.push_back(c);
        }
        if (linea.find_first_not_of(" \t") == std::string::npos) linea += "x";
        texto += linea + "\r\n";
        ++basura;
        break;
      }
      default: {
        momento += std::chrono::minutes{37};
        const RegistroSesion r{momento, momento + std::chrono::minutes{12}, 12, 0.15f};
        std::string linea = TextoRegistro(r);
        if (azar() % 3 == 0) linea.erase(linea.size() - 2, 1);  // solo LF
        texto += linea;
        esperados.push_back(r);
      }
    }
  }
  DirectorioTemporal dir;
  DirectorioTemporal::Escribir(dir / "activity.log", texto);
  DiscoDelSistema disco;
  const LecturaRegistros l = LeerRegistros(disco, dir / "activity.log");
  EXPECT_EQ(l.registros, esperados);
  EXPECT_EQ(l.lineasIlegibles, basura);
  EXPECT_EQ(DirectorioTemporal::Leer(dir / "activity.log"), texto);
}

constexpr int kPorProceso = 500;

// Lo que hace cada uno de los dos procesos: kPorProceso registros, que se distinguen por el fin.
int AgregarComoProceso(const std::string& ruta, int proceso) {
  DiscoDelSistema disco;
  for (int i = 0; i < kPorProceso; ++i) {
    const RegistroSesion r{CrearFechaHora(2026, 12, 22, proceso, i / 60, i % 60),
                           CrearFechaHora(2026, 12, 22, proceso + 1, 0, 0), static_cast<float>(i),
                           0.0125f * static_cast<float>(i)};
    if (const auto motivo = AgregarRegistro(disco, ruta, r)) {
      std::fprintf(stderr, "proceso %d, registro %d: %s\n", proceso, i, motivo->c_str());
      return 1;
    }
  }
  return 0;
}

#ifdef _WIN32
const wchar_t* const kAgregar = L"--agregar-como-proceso";

std::wstring Ancho(const std::string& texto) {
  std::wstring ancho(texto.size(), L'\0');
  ancho.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()),
                                                            ancho.data(), static_cast<int>(ancho.size()))));
  return ancho;
}

std::string Angosto(const std::wstring& texto) {
  std::string angosto(texto.size() * 3, '\0');
  angosto.resize(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()),
                                                              angosto.data(), static_cast<int>(angosto.size()), nullptr,
                                                              nullptr)));
  return angosto;
}
#endif

// Dos programas que cortan a la vez agregan al mismo registro: cada línea queda entera y no se pierde
// ninguna. En Windows (sin fork) cada uno es este programa arrancado de nuevo, en suspenso hasta que
// existen los dos, para que empiecen juntos.
TEST(Fallas, DosProcesosAgreganALaVez) {
  DirectorioTemporal dir;
  const std::string ruta = dir / "activity.log";
#ifdef _WIN32
  wchar_t programa[MAX_PATH];
  ASSERT_NE(GetModuleFileNameW(nullptr, programa, MAX_PATH), 0u);
  std::vector<PROCESS_INFORMATION> hijos;
  for (int proceso = 0; proceso < 2; ++proceso) {
    std::wstring linea = L"\"" + std::wstring(programa) + L"\" " + kAgregar + L" " + std::to_wstring(proceso) + L" \"" +
                         Ancho(ruta) + L"\"";
    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    PROCESS_INFORMATION hijo{};
    ASSERT_TRUE(CreateProcessW(programa, linea.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                               &inicio, &hijo));
    hijos.push_back(hijo);
  }
  for (const PROCESS_INFORMATION& hijo : hijos) ResumeThread(hijo.hThread);
  for (const PROCESS_INFORMATION& hijo : hijos) {
    WaitForSingleObject(hijo.hProcess, INFINITE);
    DWORD salida = 1;
    GetExitCodeProcess(hijo.hProcess, &salida);
    EXPECT_EQ(salida, 0u);
    CloseHandle(hijo.hThread);
    CloseHandle(hijo.hProcess);
  }
#else
  std::vector<pid_t> hijos;
  for (int proceso = 0; proceso < 2; ++proceso) {
    const pid_t hijo = ::fork();
    if (hijo == 0) ::_exit(AgregarComoProceso(ruta, proceso));
    hijos.push_back(hijo);
  }
  for (const pid_t hijo : hijos) {
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
  }
#endif
  DiscoDelSistema disco;
  const LecturaRegistros l = LeerRegistros(disco, ruta);
  EXPECT_EQ(l.lineasIlegibles, 0u);
  ASSERT_EQ(l.registros.size(), 2u * kPorProceso);
  int delPrimero = 0;
  for (const RegistroSesion& r : l.registros) delPrimero += r.Fin == CrearFechaHora(2026, 12, 22, 1);
  EXPECT_EQ(delPrimero, kPorProceso);
}

}  // namespace

#ifdef _WIN32
// Los argumentos llegan en UTF-16: los angostos vendrían en la página de códigos ANSI.
int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == kAgregar) return AgregarComoProceso(Angosto(argv[3]), std::stoi(argv[2]));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
#else
// Para root los permisos de los archivos no valen: arrancadas como root, las pruebas corren como un
// usuario común. Ese usuario puede no alcanzar el árbol de compilación (un clon bajo /root), así que
// corre una copia de este programa.
int ComoUsuarioComun(int argc, char** argv) {
  std::string plantilla = (fs::temp_directory_path() / "cronotasa-fallas-XXXXXX").string();
  if (!::mkdtemp(plantilla.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path copia = fs::path(plantilla) / "fallas_tests";
  std::error_code error;
  fs::copy_file("/proc/self/exe", copia, error);
  fs::permissions(plantilla,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec,
                  error);
  fs::permissions(copia,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec,
                  error);
  const pid_t hijo = ::fork();
  if (hijo == 0) {
    ::setenv("CRONOTASA_FALLAS_SIN_ROOT", "1", 1);
    std::vector<std::string> textos{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                    "--",      copia.string()};
    for (int i = 1; i < argc; ++i) textos.emplace_back(argv[i]);
    std::vector<char*> args;
    for (std::string& t : textos) args.push_back(t.data());
    args.push_back(nullptr);
    ::execvp("setpriv", args.data());
    std::perror("setpriv");
    ::_exit(1);
  }
  int estado = 1;
  ::waitpid(hijo, &estado, 0);
  fs::remove_all(plantilla, error);
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : 1;
}

int main(int argc, char** argv) {
  if (::geteuid() == 0 && !std::getenv("CRONOTASA_FALLAS_SIN_ROOT")) return ComoUsuarioComun(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
#endif
