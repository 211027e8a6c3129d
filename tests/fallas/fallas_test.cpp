// SPDX-License-Identifier: GPL-3.0-or-later
// Faults of the disk and of the files, on real files: whatever happens, the hang-up completes,
// nothing already on disk is harmed, and a record that could not be written reaches the user.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <random>

#include "arranque.h"
#include "conexion.h"
#include "directorio_temporal.h"
#include "disco_posix.h"
#include "estado.h"
#include "fakes.h"
#include "registro.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string kPrevio =
    "#2026-12-20 10:00:00#,#2026-12-20 10:05:00#,5,0.0625\r\n"
    "#2026-12-21 10:00:00#,#2026-12-21 10:01:00#,1,0.0125\r\n";

// The core with real files and fakes for everything else.
struct Programa {
  MarcadoFalso marcado;
  TemporizadorFalso temporizador;
  DialogosGrabados dialogos;
  RelojFalso reloj;
  RegionalArgentina regional;
  DiscoPosix disco;
  ProgramaFalso programa;
  Puertos puertos{marcado, temporizador, dialogos, reloj, regional, disco, programa};
  EstadoSesion estado;
  VistaGrabada vista;

  explicit Programa(const std::string& directorio, const std::string& datos = "") {
    reloj.ahora = CrearFechaHora(2026, 12, 22, 17, 17, 25);
    dialogos.respuestas = {"0,0125", "0,0118"};
    Arrancar(estado, vista, puertos, Directorios{directorio, datos});
  }
  // A connection of the given length, hung up by the user.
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
    EXPECT_EQ(vista.tooltip, "Cronotasa (Desconectado)");
    EXPECT_EQ(estado.sngGasto, 0.0f);
  }
};

std::optional<std::string> Contenido(const std::string& ruta) {
  if (!fs::exists(ruta)) return std::nullopt;
  return DirectorioTemporal::Leer(ruta);
}

const char* const kAvisoEsperado =
    "\n\nComienzo: 22/12/26 17:17:25\nFin: 22/12/26 17:29:40\nMinutos: 12\nGasto total: $ 0,15";

TEST(Fallas, DiscoLlenoEnUnDispositivo) {
  DirectorioTemporal dir;
  DirectorioTemporal::Escribir(dir / "net.cfg", "0.0125,0.0118\r\n");
  fs::create_symlink("/dev/full", dir / "activity.log");
  Programa p(dir.ruta());
  p.Conexion(12min + 15s);
  p.EsperarCorteCompleto();
  ASSERT_EQ(p.dialogos.mensajes.size(), 1u);
  EXPECT_EQ(
      p.dialogos.mensajes[0].texto,
      std::string("No se pudo guardar la conexión en activity.log: no queda espacio en el disco") + kAvisoEsperado);
}

// A write that the system cuts short (here by a file-size limit, as a full disk would) leaves the
// file exactly as it was: no half line.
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
  DirectorioTemporal dir;
  fs::permissions(dir.ruta(), fs::perms::owner_read | fs::perms::owner_exec);
  Programa p(dir.ruta());
  // Los precios valen para esta ejecución y se avisa que no se guardaron.
  EXPECT_EQ(p.estado.tarifa.sngPrecioAlta, 0.0125f);
  ASSERT_EQ(p.dialogos.mensajes.size(), 1u);
  EXPECT_EQ(p.dialogos.mensajes[0].texto,
            "No se pudo guardar la tarifa en " + dir.ruta() + "/net.cfg: permiso denegado");
  p.Conexion(12min + 15s);
  p.EsperarCorteCompleto();
  ASSERT_EQ(p.dialogos.mensajes.size(), 2u);
  EXPECT_EQ(p.dialogos.mensajes[1].texto,
            std::string("No se pudo guardar la conexión en activity.log: permiso denegado") + kAvisoEsperado);
  EXPECT_TRUE(fs::is_empty(dir.ruta()));
}

// Junto al programa siempre que haya algo suyo allí o se pueda escribir; si no, en la carpeta de datos
// del usuario, creada con las que le falten por encima.
TEST(Fallas, DondeVivenLosArchivos) {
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
  };
  // clang-format off
  const std::vector<Caso> casos{
      {"se puede escribir junto al programa", true, {}, {}, kPrograma, {}, kTarifa, kCon015},
      {"solo lectura con net.cfg", false, kGuardada, {}, kPrograma,
       {"No se pudo guardar la conexión en activity.log: permiso denegado"}, kGuardada, {}},
      {"solo lectura con activity.log", false, {}, kPrevio, kPrograma, {"No se pudo guardar la tarifa en "}, {},
       kPrevio + kCon015},
      {"solo lectura con los dos", false, kGuardada, kPrevio, kPrograma, {}, kGuardada, kPrevio + kCon024},
      {"solo lectura y sin nada suyo", false, {}, {}, kDatos, {}, kTarifa, kCon015},
      {"tampoco se puede crear la carpeta de datos", false, {}, {}, kDatos,
       {"No se pudo guardar la tarifa en ", "No se pudo guardar la conexión en activity.log: "}, {}, {}, true},
  };
  // clang-format on
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    DirectorioTemporal dir;
    DirectorioTemporal casa;
    if (c.cfgAntes) DirectorioTemporal::Escribir(dir / "net.cfg", *c.cfgAntes);
    if (c.logAntes) DirectorioTemporal::Escribir(dir / "activity.log", *c.logAntes);
    if (!c.escribible) fs::permissions(dir.ruta(), fs::perms::owner_read | fs::perms::owner_exec);
    if (c.casaDeSoloLectura) fs::permissions(casa.ruta(), fs::perms::owner_read | fs::perms::owner_exec);
    // Una cuenta nueva: ni siquiera existe ~/.local.
    const std::string datos = casa / ".local/share/cronotasa";
    Programa p(dir.ruta(), datos);
    p.Conexion(12min + 15s);

    const std::string lugar = c.lugar == kPrograma ? dir.ruta() : datos;
    EXPECT_EQ(p.estado.strRutaConfig, lugar + "/net.cfg");
    EXPECT_EQ(p.estado.strRutaRegistro, lugar + "/activity.log");
    ASSERT_EQ(p.dialogos.mensajes.size(), c.avisos.size());
    for (std::size_t i = 0; i < c.avisos.size(); ++i) {
      EXPECT_EQ(p.dialogos.mensajes[i].texto.rfind(c.avisos[i], 0), 0u) << p.dialogos.mensajes[i].texto;
    }
    EXPECT_EQ(Contenido(lugar + "/net.cfg"), c.cfgDespues);
    EXPECT_EQ(Contenido(lugar + "/activity.log"), c.logDespues);
    EXPECT_EQ(fs::exists(casa / ".local"), c.lugar == kDatos && !c.casaDeSoloLectura);
    if (c.lugar == kDatos) {
      EXPECT_TRUE(fs::is_empty(dir.ruta()));
    }
  }
}

TEST(Fallas, NetCfgDanadoQueNoSePuedeReescribir) {
  DirectorioTemporal dir;
  DirectorioTemporal::Escribir(dir / "net.cfg", "basura\r\n");
  fs::permissions(dir / "net.cfg", fs::perms::owner_read);
  Programa p(dir.ruta());
  EXPECT_EQ(p.estado.tarifa.sngPrecioAlta, 0.0125f);
  EXPECT_EQ(p.estado.tarifa.sngPrecioBaja, 0.0118f);
  ASSERT_EQ(p.dialogos.mensajes.size(), 2u);
  EXPECT_EQ(p.dialogos.mensajes[1].texto,
            "No se pudo guardar la tarifa en " + dir.ruta() + "/net.cfg: permiso denegado");
  EXPECT_EQ(DirectorioTemporal::Leer(dir / "net.cfg"), "basura\r\n");
}

TEST(Fallas, UnRegistroQueDesaparecioOEsUnaCarpetaSeReponeAlCortar) {
  for (const bool carpeta : {false, true}) {
    DirectorioTemporal dir;
    DirectorioTemporal::Escribir(dir / "net.cfg", "0.0125,0.0118\r\n");
    DirectorioTemporal::Escribir(dir / "activity.log", kPrevio);
    Programa p(dir.ruta());
    fs::remove(dir / "activity.log");
    if (carpeta) fs::create_directory(dir / "activity.log");
    const LecturaRegistros l = LeerRegistros(p.disco, p.estado.strRutaRegistro);
    EXPECT_EQ(l.falta, !carpeta);
    EXPECT_EQ(l.error.empty(), !carpeta);
    if (carpeta) fs::remove(dir / "activity.log");
    p.Conexion(12min + 15s);
    EXPECT_TRUE(p.dialogos.mensajes.empty());
    EXPECT_EQ(DirectorioTemporal::Leer(dir / "activity.log"),
              "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15\r\n");
  }
}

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
          if (c == '\n') c = '#';
          if (tipo == 1 && j % 7 == 0) c = '\0';
          linea.push_back(c);
        }
        if (linea.find_first_not_of(" \t\r") == std::string::npos) linea += "x";
        texto += linea + "\r\n";
        ++basura;
        break;
      }
      default: {
        momento += std::chrono::minutes{37};
        const RegistroSesion r{momento, momento + std::chrono::minutes{12}, 12, 0.15f};
        std::string linea = TextoRegistro(r);
        if (azar() % 3 == 0) linea.erase(linea.size() - 2, 1);  // LF only
        texto += linea;
        esperados.push_back(r);
      }
    }
  }
  DirectorioTemporal dir;
  DirectorioTemporal::Escribir(dir / "activity.log", texto);
  DiscoPosix disco;
  const LecturaRegistros l = LeerRegistros(disco, dir / "activity.log");
  EXPECT_EQ(l.registros, esperados);
  EXPECT_EQ(l.lineasIlegibles, basura);
  EXPECT_EQ(DirectorioTemporal::Leer(dir / "activity.log"), texto);
}

// Two programs hanging up at the same moment append to the same log: every line stays whole.
TEST(Fallas, DosProcesosAgreganALaVez) {
  DirectorioTemporal dir;
  const std::string ruta = dir / "activity.log";
  constexpr int kPorProceso = 500;
  std::vector<pid_t> hijos;
  for (int proceso = 0; proceso < 2; ++proceso) {
    const pid_t hijo = ::fork();
    if (hijo == 0) {
      DiscoPosix disco;
      for (int i = 0; i < kPorProceso; ++i) {
        const RegistroSesion r{CrearFechaHora(2026, 12, 22, proceso, i / 60, i % 60),
                               CrearFechaHora(2026, 12, 22, proceso + 1, 0, 0), static_cast<float>(i),
                               0.0125f * static_cast<float>(i)};
        if (AgregarRegistro(disco, ruta, r)) ::_exit(1);
      }
      ::_exit(0);
    }
    hijos.push_back(hijo);
  }
  for (const pid_t hijo : hijos) {
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
  }
  DiscoPosix disco;
  const LecturaRegistros l = LeerRegistros(disco, ruta);
  EXPECT_EQ(l.lineasIlegibles, 0u);
  ASSERT_EQ(l.registros.size(), 2u * kPorProceso);
  int delPrimero = 0;
  for (const RegistroSesion& r : l.registros) delPrimero += r.Fin == CrearFechaHora(2026, 12, 22, 1);
  EXPECT_EQ(delPrimero, kPorProceso);
}

}  // namespace

// File permissions mean nothing to root: started as root, the tests run as an ordinary user. That
// user may not reach the build tree (a clone under /root), so it runs a copy of this program.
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
