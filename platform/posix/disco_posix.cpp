// SPDX-License-Identifier: GPL-3.0-or-later
#include "disco_posix.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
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

}  // namespace

bool DiscoPosix::Existe(const std::string& ruta) {
  struct stat st;
  return ::stat(ruta.c_str(), &st) == 0;
}

namespace {

// El informe lee todo activity.log en memoria recién pedida, y cada página de 4 KiB que se toca por
// primera vez es una falta de página: en un registro de decenas de MB eso costaba más que leerlo.
// Con páginas de 2 MiB son 500 veces menos; si el sistema no las da, no cambia nada.
void PedirPaginasGrandes(char* datos, std::size_t largo) {
#ifdef MADV_HUGEPAGE
  // Solo las páginas grandes enteras que caen dentro del texto.
  constexpr std::size_t kGrande = std::size_t{2} << 20;
  const std::size_t desfase = (kGrande - reinterpret_cast<std::uintptr_t>(datos) % kGrande) % kGrande;
  if (largo > desfase && largo - desfase >= kGrande)
    ::madvise(datos + desfase, (largo - desfase) / kGrande * kGrande, MADV_HUGEPAGE);
#else
  (void)datos;
  (void)largo;
#endif
}

}  // namespace

LecturaArchivo DiscoPosix::Leer(const std::string& ruta) {
  LecturaArchivo lectura;
  Descriptor archivo(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
  if (archivo.fd < 0) {
    lectura.resultado = errno == ENOENT ? LecturaArchivo::Resultado::NoExiste : LecturaArchivo::Resultado::Error;
    lectura.motivo = MotivoDelSistema(errno);
    return lectura;
  }
  struct stat st;
  if (::fstat(archivo.fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    lectura.resultado = LecturaArchivo::Resultado::Error;
    lectura.motivo = MotivoDelSistema(S_ISDIR(st.st_mode) ? EISDIR : errno);
    return lectura;
  }
  if (S_ISREG(st.st_mode)) {
    lectura.contenido.reserve(static_cast<std::size_t>(st.st_size));
    PedirPaginasGrandes(lectura.contenido.data(), lectura.contenido.capacity());
  }
  char bloque[1 << 16];
  for (;;) {
    // Con el tamaño conocido se lee directo en el texto, sin copiar.
    const std::size_t libre = lectura.contenido.capacity() - lectura.contenido.size();
    if (libre >= sizeof bloque) {
      const std::size_t antes = lectura.contenido.size();
      lectura.contenido.resize(lectura.contenido.capacity());
      const ssize_t n = ::read(archivo.fd, lectura.contenido.data() + antes, libre);
      lectura.contenido.resize(antes + (n > 0 ? static_cast<std::size_t>(n) : 0));
      if (n > 0) continue;
      if (n == 0) break;
    } else {
      const ssize_t n = ::read(archivo.fd, bloque, sizeof bloque);
      if (n > 0) {
        lectura.contenido.append(bloque, static_cast<std::size_t>(n));
        continue;
      }
      if (n == 0) break;
    }
    if (errno == EINTR) continue;
    lectura.resultado = LecturaArchivo::Resultado::Error;
    lectura.motivo = MotivoDelSistema(errno);
    lectura.contenido.clear();
    return lectura;
  }
  return lectura;
}

std::optional<std::string> DiscoPosix::AgregarLinea(const std::string& ruta, std::string_view linea) {
  Descriptor archivo(::open(ruta.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (archivo.fd < 0) return MotivoDelSistema(errno);
  struct stat st;
  if (::fstat(archivo.fd, &st) != 0) return MotivoDelSistema(errno);
  if (S_ISDIR(st.st_mode)) return MotivoDelSistema(EISDIR);

  std::string datos;
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    char ultimo = '\n';
    Descriptor lectura(::open(ruta.c_str(), O_RDONLY | O_CLOEXEC));
    if (lectura.fd >= 0 && ::pread(lectura.fd, &ultimo, 1, st.st_size - 1) == 1 && ultimo != '\n') {
      datos = "\r\n";
    }
  }
  datos.append(linea);

  if (!EscribirTodo(archivo.fd, datos.data(), datos.size())) {
    const int error = errno;
    // Una escritura a medias no debe dejar media línea, salvo que otro haya escrito después.
    struct stat despues;
    if (S_ISREG(st.st_mode) && ::fstat(archivo.fd, &despues) == 0 && despues.st_size > st.st_size &&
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
  Descriptor archivo(::open(ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (archivo.fd < 0) return MotivoDelSistema(errno);
  if (!EscribirTodo(archivo.fd, contenido.data(), contenido.size())) return MotivoDelSistema(errno);
  if (!Sincronizar(archivo.fd)) return MotivoDelSistema(errno);
  if (archivo.Cerrar() != 0) return MotivoDelSistema(errno);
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
