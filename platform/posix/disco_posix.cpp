// SPDX-License-Identifier: GPL-3.0-or-later
#include "disco_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

std::string MotivoDelSistema(int numeroError) {
  switch (numeroError) {
    case ENOSPC: return "no queda espacio en el disco";
    case EDQUOT: return "se agotó la cuota de disco del usuario";
    case EACCES:
    case EPERM: return "permiso denegado";
    case EROFS: return "el sistema de archivos es de solo lectura";
    case ENOENT: return "no existe el archivo o la carpeta";
    case ENOTDIR: return "una parte de la ruta no es una carpeta";
    case EISDIR: return "es una carpeta, no un archivo";
    case EIO: return "error de entrada/salida del disco";
    case EMFILE:
    case ENFILE: return "hay demasiados archivos abiertos";
    case ENAMETOOLONG: return "la ruta es demasiado larga";
    case EFBIG: return "el archivo superó el tamaño máximo permitido";
    default: return std::strerror(numeroError);
  }
}

namespace {

// Cierra al salir de cada llamada: nada queda abierto entre eventos.
struct Descriptor {
  int fd;
  explicit Descriptor(int f) : fd(f) {}
  Descriptor(Descriptor&& otro) noexcept : fd(otro.fd) { otro.fd = -1; }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  // El error de close cuenta: en algunos sistemas de archivos es ahí donde se sabe.
  int Cerrar() {
    const int r = ::close(fd);
    fd = -1;
    return r;
  }
};

bool EscribirTodo(int fd, const char* datos, std::size_t largo) {
  while (largo > 0) {
    const ssize_t n = ::write(fd, datos, largo);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    datos += n;
    largo -= static_cast<std::size_t>(n);
  }
  return true;
}

// fsync no se aplica a dispositivos ni tuberías; eso no es un error de los datos.
bool Sincronizar(int fd) {
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    return errno == EINVAL || errno == EROFS;
  }
  return true;
}

// Toma el cerrojo de flock(2) que comparten las copias del programa; se suelta al cerrar. Con un
// límite, como en Windows: un programa ajeno que lo retenga no deja la ventana esperando, y la
// línea se agrega igual, como si no hubiera cerrojo.
void BloquearUnMomento(int fd) {
  constexpr int kIntentos = 300;  // 3 s, de 10 ms
  for (int intento = 0; intento < kIntentos; ++intento) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return;  // un sistema de archivos sin cerrojos
    ::usleep(10000);
  }
}

}  // namespace

std::string MotivoNoEsArchivo(unsigned modo) {
  const mode_t tipo = static_cast<mode_t>(modo);
  if (S_ISDIR(tipo)) return MotivoDelSistema(EISDIR);
  if (S_ISFIFO(tipo)) return "es una tubería (FIFO), no un archivo común";
  if (S_ISCHR(tipo) || S_ISBLK(tipo)) return "es un dispositivo, no un archivo común";
  if (S_ISSOCK(tipo)) return "es un socket, no un archivo común";
  return "no es un archivo común";
}

bool DiscoPosix::Existe(const std::string& ruta) {
  struct stat st;
  return ::stat(ruta.c_str(), &st) == 0;
}

namespace {

// Las partes de LeerPorPartes: caben en la caché del procesador, que las vuelve a usar en cada lectura.
constexpr std::size_t kParte = std::size_t{64} << 10;

// Abre para leer solo un archivo común. Se mira antes de abrir, porque abrir una tubería o un
// dispositivo puede esperar o tener efectos; y O_NONBLOCK por si cambió entre tanto.
Descriptor AbrirParaLeer(const std::string& ruta, LecturaArchivo& lectura, struct stat& st) {
  auto fallo = [&lectura](int error) {
    lectura.resultado = error == ENOENT ? LecturaArchivo::Resultado::NoExiste : LecturaArchivo::Resultado::Error;
    lectura.motivo = MotivoDelSistema(error);
    return Descriptor(-1);
  };
  auto noEsArchivo = [&lectura](mode_t modo) {
    lectura.resultado = LecturaArchivo::Resultado::Error;
    lectura.motivo = MotivoNoEsArchivo(modo);
    return Descriptor(-1);
  };
  if (::stat(ruta.c_str(), &st) != 0) return fallo(errno);
  if (!S_ISREG(st.st_mode)) return noEsArchivo(st.st_mode);
  Descriptor archivo(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (archivo.fd < 0) return fallo(errno);
  if (::fstat(archivo.fd, &st) != 0) return fallo(errno);
  if (!S_ISREG(st.st_mode)) return noEsArchivo(st.st_mode);
  return archivo;
}

// read(2) que sigue tras una señal; -1 con errno si falló.
ssize_t LeerAlgo(int fd, char* destino, std::size_t largo) {
  for (;;) {
    const ssize_t n = ::read(fd, destino, largo);
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

LecturaArchivo DiscoPosix::Leer(const std::string& ruta, std::size_t maximo) {
  LecturaArchivo lectura;
  struct stat st;
  Descriptor archivo = AbrirParaLeer(ruta, lectura, st);
  if (archivo.fd < 0) return lectura;
  // Un byte más que el máximo dice si el archivo sigue.
  const std::size_t pedido = maximo == SIZE_MAX ? maximo : maximo + 1;
  std::string& contenido = lectura.contenido;
  while (contenido.size() < pedido) {
    const std::size_t antes = contenido.size();
    const std::size_t parte = std::min<std::size_t>(pedido - antes, std::size_t{64} << 10);
    contenido.resize(antes + parte);
    const ssize_t n = LeerAlgo(archivo.fd, contenido.data() + antes, parte);
    if (n < 0) {
      lectura.resultado = LecturaArchivo::Resultado::Error;
      lectura.motivo = MotivoDelSistema(errno);
      contenido.clear();
      return lectura;
    }
    contenido.resize(antes + static_cast<std::size_t>(n));
    if (n == 0) break;
  }
  if (contenido.size() > maximo) {
    contenido.resize(maximo);
    lectura.cortado = true;
  }
  return lectura;
}

LecturaArchivo DiscoPosix::LeerPorPartes(const std::string& ruta, std::uint64_t maximo, ReceptorDeArchivo& receptor) {
  LecturaArchivo lectura;
  struct stat st;
  Descriptor archivo = AbrirParaLeer(ruta, lectura, st);
  if (archivo.fd < 0) return lectura;
  auto demasiadoGrande = [&lectura] {
    lectura.resultado = LecturaArchivo::Resultado::DemasiadoGrande;
    return lectura;
  };
  const auto tamanio = static_cast<std::uint64_t>(st.st_size);
  if (tamanio > maximo) return demasiadoGrande();
  receptor.Tamanio(tamanio);
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(archivo.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  const std::unique_ptr<char[]> parte(new char[kParte]);
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = LeerAlgo(archivo.fd, parte.get(), kParte);
    if (n == 0) break;
    if (n < 0) {
      lectura.resultado = LecturaArchivo::Resultado::Error;
      lectura.motivo = MotivoDelSistema(errno);
      return lectura;
    }
    // Un archivo que crece mientras se lee tampoco pasa del máximo.
    total += static_cast<std::uint64_t>(n);
    if (total > maximo) return demasiadoGrande();
    receptor.Recibir(std::string_view(parte.get(), static_cast<std::size_t>(n)));
  }
  return lectura;
}

std::optional<std::string> DiscoPosix::AgregarLinea(const std::string& ruta, std::string_view linea) {
  // Como al leer: una tubería sin lector dejaría la ventana esperando antes de colgar, y un
  // dispositivo (/dev/null) se tragaría el registro sin que nadie lo sepa.
  struct stat st;
  if (::stat(ruta.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return MotivoNoEsArchivo(st.st_mode);
  Descriptor archivo(::open(ruta.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666));
  if (archivo.fd < 0) return MotivoDelSistema(errno);
  // El último byte se mira y la línea se agrega sin que otra copia escriba en medio: con su línea a
  // medio escribir, el salto que parece faltar se agregaría de más.
  BloquearUnMomento(archivo.fd);
  if (::fstat(archivo.fd, &st) != 0) return MotivoDelSistema(errno);
  if (!S_ISREG(st.st_mode)) return MotivoNoEsArchivo(st.st_mode);

  std::string datos;
  if (st.st_size > 0) {
    char ultimo = '\n';
    Descriptor lectura(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (lectura.fd >= 0 && ::pread(lectura.fd, &ultimo, 1, st.st_size - 1) == 1) {
      // Tras un CR suelto basta el LF: otro CR LF dejaría "\r\r\n" y estropearía esa línea.
      if (ultimo == '\r')
        datos = "\n";
      else if (ultimo != '\n')
        datos = "\r\n";
    }
  }
  datos.append(linea);

  if (!EscribirTodo(archivo.fd, datos.data(), datos.size())) {
    const int error = errno;
    // Una escritura a medias no debe dejar media línea, salvo que otro haya escrito después.
    struct stat despues;
    if (::fstat(archivo.fd, &despues) == 0 && despues.st_size > st.st_size &&
        despues.st_size < st.st_size + static_cast<off_t>(datos.size())) {
      if (::ftruncate(archivo.fd, st.st_size) != 0) {
        // Nada más que hacer: el lector cuenta esa línea como ilegible.
      }
    }
    return MotivoDelSistema(error);
  }
  if (!Sincronizar(archivo.fd)) return MotivoDelSistema(errno);
  if (archivo.Cerrar() != 0) return MotivoDelSistema(errno);
  return std::nullopt;
}

std::optional<std::string> DiscoPosix::Reemplazar(const std::string& ruta, std::string_view contenido) {
  struct stat previo;
  const bool habia = ::lstat(ruta.c_str(), &previo) == 0;
  if (habia && S_ISDIR(previo.st_mode)) return MotivoDelSistema(EISDIR);
  // rename pasaría por encima de un archivo de solo lectura: se lo respeta como si se lo escribiera.
  if (habia && S_ISREG(previo.st_mode) && ::faccessat(AT_FDCWD, ruta.c_str(), W_OK, AT_EACCESS) != 0)
    return MotivoDelSistema(errno);

  const std::filesystem::path destino(ruta);
  const std::filesystem::path carpeta = destino.has_parent_path() ? destino.parent_path() : ".";
  // El temporal, junto al archivo (rename no cruza sistemas de archivos) y con un nombre que no pisa nada.
  std::string temporal;
  Descriptor archivo(-1);
  for (unsigned intento = 0; archivo.fd < 0; ++intento) {
    temporal = (carpeta / ("." + destino.filename().string() + "." + std::to_string(::getpid()) + "-" +
                           std::to_string(intento) + ".tmp"))
                   .string();
    archivo.fd = ::open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (archivo.fd < 0 && (errno != EEXIST || intento >= 100)) return MotivoDelSistema(errno);
  }
  auto fallo = [&temporal](int error) {
    ::unlink(temporal.c_str());
    return MotivoDelSistema(error);
  };
  if (!EscribirTodo(archivo.fd, contenido.data(), contenido.size())) return fallo(errno);
  // Los permisos que el usuario le había dado al archivo siguen con el nuevo.
  if (habia && S_ISREG(previo.st_mode) && ::fchmod(archivo.fd, previo.st_mode & 07777) != 0) {
    // Quedan los de un archivo nuevo: no es motivo para no guardar los precios.
  }
  if (!Sincronizar(archivo.fd)) return fallo(errno);
  if (archivo.Cerrar() != 0) return fallo(errno);
  if (::rename(temporal.c_str(), ruta.c_str()) != 0) return fallo(errno);
  // Que el cambio de nombre también llegue al disco; si la carpeta no se deja, el archivo ya está en su lugar.
  Descriptor directorio(::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directorio.fd >= 0) static_cast<void>(Sincronizar(directorio.fd));
  return std::nullopt;
}

bool DiscoPosix::PuedeEscribirEn(const std::string& directorio) {
  return ::faccessat(AT_FDCWD, directorio.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::optional<std::string> DiscoPosix::CrearDirectorio(const std::string& directorio) {
  std::error_code error;
  std::filesystem::create_directories(directorio, error);
  if (error) return MotivoDelSistema(error.value());
  return std::nullopt;
}
