// SPDX-License-Identifier: GPL-3.0-or-later
// Lo que es solo del adaptador de archivos POSIX: rutas que son bytes, los motivos de errno en
// castellano, cada tipo de lo que no es un archivo común, y el agregado con O_APPEND que varios
// procesos comparten sin mezclar sus líneas. Lo común a los dos adaptadores lo prueban tests/core/ y
// tests/fallas/.
#include "disco_posix.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "directorio_temporal.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::size_t Entradas(const std::string& carpeta) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entrada : fs::directory_iterator(carpeta)) ++n;
  return n;
}

TEST(DiscoPosix, LosMotivosDelSistemaEnCastellano) {
  const struct {
    int error;
    const char* motivo;
  } casos[] = {
      {ENOSPC, "no queda espacio en el disco"},
      {EDQUOT, "se agotó la cuota de disco del usuario"},
      {EACCES, "permiso denegado"},
      {EPERM, "permiso denegado"},
      {EROFS, "el sistema de archivos es de solo lectura"},
      {ENOENT, "no existe el archivo o la carpeta"},
      {ENOTDIR, "una parte de la ruta no es una carpeta"},
      {EISDIR, "es una carpeta, no un archivo"},
      {EIO, "error de entrada/salida del disco"},
      {EMFILE, "hay demasiados archivos abiertos"},
      {ENFILE, "hay demasiados archivos abiertos"},
      {ENAMETOOLONG, "la ruta es demasiado larga"},
      {EFBIG, "el archivo superó el tamaño máximo permitido"},
  };
  for (const auto& caso : casos) EXPECT_EQ(MotivoDelSistema(caso.error), caso.motivo) << caso.error;
  // Los demás, con el texto del sistema.
  EXPECT_EQ(MotivoDelSistema(ENXIO), std::strerror(ENXIO));
}

TEST(DiscoPosix, CadaTipoQueNoEsUnArchivoComunDiceQueEs) {
  const struct {
    unsigned modo;
    const char* motivo;
  } casos[] = {
      {S_IFDIR | 0755, "es una carpeta, no un archivo"},
      {S_IFIFO | 0600, "es una tubería (FIFO), no un archivo común"},
      {S_IFCHR | 0666, "es un dispositivo, no un archivo común"},
      {S_IFBLK | 0660, "es un dispositivo, no un archivo común"},
      {S_IFSOCK | 0755, "es un socket, no un archivo común"},
  };
  for (const auto& caso : casos) EXPECT_EQ(MotivoNoEsArchivo(caso.modo), caso.motivo) << std::oct << caso.modo;
}

// Un socket en la carpeta de datos (el de otro programa) no se lee ni recibe el registro.
TEST(DiscoPosix, UnSocketNoEsUnArchivoComun) {
  DirectorioTemporal dir;
  const std::string ruta = dir / "activity.log";
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un direccion{};
  direccion.sun_family = AF_UNIX;
  ASSERT_LT(ruta.size(), sizeof(direccion.sun_path));
  std::strncpy(direccion.sun_path, ruta.c_str(), sizeof(direccion.sun_path) - 1);
  ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&direccion), sizeof(direccion)), 0) << std::strerror(errno);
  DiscoPosix disco;
  const std::string kSocket = "es un socket, no un archivo común";
  EXPECT_TRUE(disco.Existe(ruta));
  EXPECT_EQ(disco.AgregarLinea(ruta, "linea\r\n"), kSocket);
  const LecturaArchivo leida = disco.Leer(ruta, 4096);
  EXPECT_EQ(leida.resultado, LecturaArchivo::Resultado::Error);
  EXPECT_EQ(leida.motivo, kSocket);
  ::close(s);
}

// En POSIX un nombre es una serie de bytes: uno que no es UTF-8 (de una carpeta personal antigua, en
// Latin-1) se usa tal cual, sin cambiarle nada.
TEST(DiscoPosix, LasRutasSonBytesAunqueNoSeanUtf8) {
  DirectorioTemporal dir;
  DiscoPosix disco;
  const std::string carpeta = dir / "a\xF1o";  // «año» en Latin-1
  const std::string ruta = EnCarpeta(carpeta, "activity.log");
  ASSERT_EQ(disco.CrearDirectorio(carpeta), std::nullopt);
  ASSERT_EQ(disco.AgregarLinea(ruta, "linea\r\n"), std::nullopt);
  EXPECT_TRUE(disco.Existe(ruta));
  EXPECT_EQ(disco.Leer(ruta, 4096).contenido, "linea\r\n");
  ASSERT_EQ(disco.Reemplazar(EnCarpeta(carpeta, "net.cfg"), "0.02,0.01\r\n"), std::nullopt);
  EXPECT_TRUE(disco.PuedeEscribirEn(carpeta));
  // Lo que ve cualquier otro programa es ese mismo nombre, byte por byte.
  std::vector<std::string> nombres;
  for (const auto& entrada : fs::directory_iterator(dir.ruta())) nombres.push_back(entrada.path().filename().string());
  EXPECT_EQ(nombres, std::vector<std::string>{"a\xF1o"});
  EXPECT_EQ(Entradas(carpeta), 2u);
}

// Otra copia del programa (o la misma, en otra sesión) agrega al mismo activity.log: cada línea es
// una sola escritura con O_APPEND, y ninguna se mezcla con otra ni se pierde, ni aparece una vacía
// (el salto que parecía faltar tras una línea ajena a medio escribir).
TEST(DiscoPosix, VariosProcesosAgreganAlMismoTiempoSinMezclarSusLineas) {
  DirectorioTemporal dir;
  const std::string ruta = dir / "activity.log";
  constexpr int kProcesos = 8;
  constexpr int kLineas = 200;
  std::vector<pid_t> hijos;
  for (int p = 0; p < kProcesos; ++p) {
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
      DiscoPosix disco;
      for (int i = 0; i < kLineas; ++i) {
        const std::string linea = "proceso " + std::to_string(p) + " linea " + std::to_string(i) + " " +
                                  std::string(static_cast<std::size_t>(40 + i % 50), 'x') + "\r\n";
        if (disco.AgregarLinea(ruta, linea)) ::_exit(1);
      }
      ::_exit(0);
    }
    hijos.push_back(hijo);
  }
  for (const pid_t hijo : hijos) {
    int estado = 0;
    ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << "un proceso no pudo agregar";
  }

  const std::string contenido = DirectorioTemporal::Leer(ruta);
  std::istringstream texto(contenido);
  std::vector<int> siguiente(kProcesos, 0);
  std::string linea;
  int total = 0;
  std::string anterior;
  while (std::getline(texto, linea)) {
    ++total;
    int p = -1;
    int i = -1;
    char resto[128] = {};
    ASSERT_EQ(std::sscanf(linea.c_str(), "proceso %d linea %d %127s", &p, &i, resto), 3)
        << "la línea " << total << " es «" << linea << "»; antes de ella: «" << anterior << "»";
    ASSERT_TRUE(p >= 0 && p < kProcesos) << linea;
    // Las de cada proceso, enteras y en su orden.
    EXPECT_EQ(i, siguiente[static_cast<std::size_t>(p)]) << linea;
    EXPECT_EQ(linea, "proceso " + std::to_string(p) + " linea " + std::to_string(i) + " " +
                         std::string(static_cast<std::size_t>(40 + i % 50), 'x') + "\r");
    siguiente[static_cast<std::size_t>(p)] = i + 1;
    anterior = linea;
  }
  EXPECT_EQ(total, kProcesos * kLineas);
}

// Las copias se turnan con flock(2). Uno ajeno que retiene el cerrojo hace esperar la línea hasta
// que lo suelta; si no lo suelta, la espera tiene un límite y la línea se agrega igual: ni la
// ventana queda esperando ni se pierde el registro.
TEST(DiscoPosix, UnCerrojoAjenoDemoraLaLineaPeroNoLaPierde) {
  const struct {
    const char* caso;
    std::chrono::milliseconds suelta;  // cero: no lo suelta
    std::chrono::milliseconds minimo, maximo;
  } casos[] = {{"lo suelta", 300ms, 250ms, 2500ms}, {"no lo suelta", 0ms, 2500ms, 8s}};
  for (const auto& caso : casos) {
    DirectorioTemporal dir;
    const std::string ruta = dir / "activity.log";
    DirectorioTemporal::Escribir(ruta, "primera\r\n");
    const int otro = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(otro, 0);
    ASSERT_EQ(::flock(otro, LOCK_EX), 0);
    DiscoPosix disco;
    const auto antes = std::chrono::steady_clock::now();
    // El momento en que se suelta lo anota el hilo mismo: la línea tiene que llegar después, por
    // cargada que esté la máquina (medir desde antes de agregar dependería de cuándo corre el hilo).
    std::chrono::steady_clock::time_point soltado{};
    std::thread suelta;
    if (caso.suelta.count() > 0)
      suelta = std::thread([&] {
        std::this_thread::sleep_for(caso.suelta);
        soltado = std::chrono::steady_clock::now();
        ::flock(otro, LOCK_UN);
      });
    EXPECT_EQ(disco.AgregarLinea(ruta, "segunda\r\n"), std::nullopt) << caso.caso;
    const auto fin = std::chrono::steady_clock::now();
    if (suelta.joinable()) suelta.join();
    ::close(otro);
    if (caso.suelta.count() > 0) {
      EXPECT_GE(fin, soltado) << caso.caso;
    } else {
      EXPECT_GE(fin - antes, caso.minimo) << caso.caso;
    }
    EXPECT_LT(fin - antes, caso.maximo) << caso.caso;
    EXPECT_EQ(DirectorioTemporal::Leer(ruta), "primera\r\nsegunda\r\n") << caso.caso;
  }
}

TEST(DiscoPosix, CrearDirectorioAnidadoYLoQueYaExiste) {
  DirectorioTemporal dir;
  DiscoPosix disco;
  const std::string profunda = dir / "a/b/c/cronotasa";
  ASSERT_EQ(disco.CrearDirectorio(profunda), std::nullopt);
  EXPECT_TRUE(fs::is_directory(profunda));
  EXPECT_EQ(disco.CrearDirectorio(profunda), std::nullopt);
  EXPECT_EQ(disco.CrearDirectorio(profunda + "/"), std::nullopt);
  // Un tramo que es un archivo no se puede volver carpeta, y el archivo queda como estaba.
  DirectorioTemporal::Escribir(dir / "archivo", "x");
  const auto motivo = disco.CrearDirectorio(EnCarpeta(dir / "archivo", "cronotasa"));
  EXPECT_EQ(motivo, "una parte de la ruta no es una carpeta");
  EXPECT_EQ(DirectorioTemporal::Leer(dir / "archivo"), "x");
}

TEST(DiscoPosix, PuedeEscribirEnPruebaSinDejarRastro) {
  DirectorioTemporal dir;
  DiscoPosix disco;
  EXPECT_TRUE(disco.PuedeEscribirEn(dir.ruta()));
  EXPECT_TRUE(disco.PuedeEscribirEn(dir.ruta() + "/"));
  EXPECT_TRUE(fs::is_empty(dir.ruta()));
  EXPECT_FALSE(disco.PuedeEscribirEn(dir / "no-existe"));
  EXPECT_FALSE(fs::exists(dir / "no-existe"));
  // Un archivo no es una carpeta donde escribir.
  DirectorioTemporal::Escribir(dir / "archivo", "x");
  EXPECT_FALSE(disco.PuedeEscribirEn(dir / "archivo"));
}

}  // namespace
