// SPDX-License-Identifier: GPL-3.0-or-later
#include "disco_windows.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr DWORD kRutaInvalida = 0xE0000001;   // propio: la ruta no es UTF-8 válido
constexpr DWORD kEsDispositivo = 0xE0000002;  // propio: un dispositivo («NUL», «COM1»), no un archivo en disco
constexpr DWORD kEsCarpeta = 0xE0000003;      // propio: una carpeta donde va un archivo
constexpr DWORD kEsTuberia = 0xE0000004;      // propio: una tubería, no un archivo en disco

std::wstring Ancha(const std::string& texto, bool& valida) {
  valida = true;
  if (texto.empty()) return {};
  const int largo =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, texto.data(), static_cast<int>(texto.size()), nullptr, 0);
  if (largo <= 0) {
    valida = false;
    return {};
  }
  std::wstring ancha(static_cast<std::size_t>(largo), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, texto.data(), static_cast<int>(texto.size()), ancha.data(), largo);
  return ancha;
}

std::string Angosta(const std::wstring& texto) {
  if (texto.empty()) return {};
  const int largo =
      WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), nullptr, 0, nullptr, nullptr);
  if (largo <= 0) return {};
  std::string angosta(static_cast<std::size_t>(largo), '\0');
  WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), angosta.data(), largo, nullptr,
                      nullptr);
  return angosta;
}

// Cierra al salir de cada llamada: nada queda abierto entre eventos.
struct Manejador {
  HANDLE h;
  explicit Manejador(HANDLE m) : h(m) {}
  Manejador(Manejador&& otro) noexcept : h(otro.h) { otro.h = INVALID_HANDLE_VALUE; }
  Manejador(const Manejador&) = delete;
  Manejador& operator=(const Manejador&) = delete;
  ~Manejador() {
    if (Valido()) CloseHandle(h);
  }
  bool Valido() const { return h != INVALID_HANDLE_VALUE && h != nullptr; }
  // El error al cerrar cuenta: es la última ocasión de saber que los datos no llegaron.
  bool Cerrar() {
    const BOOL r = CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
    return r != FALSE;
  }
};

bool EscribirTodo(HANDLE h, const char* datos, std::size_t largo) {
  while (largo > 0) {
    const DWORD parte = largo > 0x40000000u ? 0x40000000u : static_cast<DWORD>(largo);
    DWORD escritos = 0;
    if (!WriteFile(h, datos, parte, &escritos, nullptr)) return false;
    if (escritos == 0) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    datos += escritos;
    largo -= escritos;
  }
  return true;
}

std::string Motivo() { return MotivoDeWindows(GetLastError()); }

// Por qué lo abierto no es un archivo en disco, o 0 si lo es.
DWORD NoEsArchivoComun(HANDLE h) {
  switch (GetFileType(h)) {
    case FILE_TYPE_DISK: return 0;
    case FILE_TYPE_PIPE: return kEsTuberia;
    default: return kEsDispositivo;
  }
}

// CreateFileW da ERROR_ACCESS_DENIED también cuando la ruta es una carpeta: eso se dice como tal.
DWORD ErrorAlAbrir(const std::wstring& ruta) {
  const DWORD error = GetLastError();
  if (error == ERROR_ACCESS_DENIED) {
    const DWORD atributos = GetFileAttributesW(ruta.c_str());
    if (atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_DIRECTORY)) return kEsCarpeta;
  }
  return error;
}

// Abre para escribir compartiendo solo la lectura: mientras está abierto nadie más escribe, así que
// dos copias del programa nunca mezclan sus líneas, sea o no atómico en Windows agregar desde dos
// manejadores a la vez. La otra copia, o un programa que tiene el archivo abierto un momento (un
// antivirus, un indexador), recibe ERROR_SHARING_VIOLATION: se vuelve a probar, con un límite, en
// lugar de perder el registro.
HANDLE AbrirParaEscribir(const std::wstring& ruta, DWORD acceso, DWORD disposicion) {
  const ULONGLONG limite = GetTickCount64() + kEsperaPorOtroPrograma;
  for (;;) {
    HANDLE h = CreateFileW(ruta.c_str(), acceso, FILE_SHARE_READ, nullptr, disposicion, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION || GetTickCount64() >= limite) {
      SetLastError(error);
      return h;
    }
    Sleep(1);
  }
}

}  // namespace

std::string MotivoDeWindows(unsigned long codigo) {
  switch (codigo) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "no queda espacio en el disco";
    case ERROR_ACCESS_DENIED: return "permiso denegado";
    case ERROR_WRITE_PROTECT: return "el disco está protegido contra escritura";
    case ERROR_FILE_NOT_FOUND: return "no existe el archivo";
    case ERROR_PATH_NOT_FOUND: return "no existe la carpeta";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "otro programa tiene el archivo abierto";
    case ERROR_FILENAME_EXCED_RANGE: return "la ruta es demasiado larga";
    case ERROR_INVALID_NAME: return "el nombre de archivo no es válido";
    case ERROR_TOO_MANY_OPEN_FILES: return "hay demasiados archivos abiertos";
    case ERROR_NOT_READY: return "el dispositivo no está listo";
    case ERROR_DIRECTORY: return "no es una carpeta";
    case kRutaInvalida: return "la ruta no es un texto válido";
    case kEsDispositivo: return "es un dispositivo, no un archivo común";
    case kEsTuberia: return "es una tubería, no un archivo común";
    case kEsCarpeta: return "es una carpeta, no un archivo";
    default: break;
  }
  // Los demás, con el texto del sistema: en castellano si Windows lo tiene, si no en su idioma.
  wchar_t* texto = nullptr;
  const DWORD banderas = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD largo = FormatMessageW(banderas, nullptr, codigo, MAKELANGID(LANG_SPANISH, SUBLANG_NEUTRAL),
                               reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
  if (largo == 0) largo = FormatMessageW(banderas, nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
  std::wstring mensaje = largo > 0 ? std::wstring(texto, largo) : std::wstring();
  if (texto) LocalFree(texto);
  while (!mensaje.empty() &&
         (mensaje.back() == L'\r' || mensaje.back() == L'\n' || mensaje.back() == L' ' || mensaje.back() == L'.'))
    mensaje.pop_back();
  const std::string numero = "error " + std::to_string(codigo) + " del sistema";
  return mensaje.empty() ? numero : Angosta(mensaje) + " (" + numero + ")";
}

bool DiscoWindows::Existe(const std::string& ruta) {
  bool valida = false;
  const std::wstring ancha = Ancha(ruta, valida);
  return valida && GetFileAttributesW(ancha.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// Las partes de LeerPorPartes: caben en la caché del procesador, que las vuelve a usar en cada lectura.
constexpr DWORD kParte = DWORD{64} << 10;

// Abre para leer solo un archivo en disco: una carpeta, un dispositivo o una tubería se rechazan.
Manejador AbrirParaLeer(const std::string& ruta, LecturaArchivo& lectura) {
  auto fallo = [&lectura](DWORD error) {
    lectura.resultado = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                            ? LecturaArchivo::Resultado::NoExiste
                            : LecturaArchivo::Resultado::Error;
    lectura.motivo = MotivoDeWindows(error);
    return Manejador(INVALID_HANDLE_VALUE);
  };
  bool valida = false;
  const std::wstring ancha = Ancha(ruta, valida);
  if (!valida) return fallo(kRutaInvalida);
  const DWORD atributos = GetFileAttributesW(ancha.c_str());
  if (atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_DIRECTORY)) return fallo(kEsCarpeta);
  Manejador archivo(CreateFileW(ancha.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!archivo.Valido()) return fallo(ErrorAlAbrir(ancha));
  if (const DWORD motivo = NoEsArchivoComun(archivo.h)) return fallo(motivo);
  return archivo;
}

bool LeerAlgo(HANDLE h, char* destino, DWORD largo, DWORD& leidos) {
  leidos = 0;
  return ReadFile(h, destino, largo, &leidos, nullptr) != FALSE;
}

}  // namespace

LecturaArchivo DiscoWindows::Leer(const std::string& ruta, std::size_t maximo) {
  LecturaArchivo lectura;
  Manejador archivo = AbrirParaLeer(ruta, lectura);
  if (!archivo.Valido()) return lectura;
  // Un byte más que el máximo dice si el archivo sigue.
  const std::size_t pedido = maximo == SIZE_MAX ? maximo : maximo + 1;
  std::string& contenido = lectura.contenido;
  while (contenido.size() < pedido) {
    const std::size_t antes = contenido.size();
    const DWORD parte = static_cast<DWORD>(std::min<std::size_t>(pedido - antes, std::size_t{64} << 10));
    contenido.resize(antes + parte);
    DWORD leidos = 0;
    if (!LeerAlgo(archivo.h, contenido.data() + antes, parte, leidos)) {
      lectura.resultado = LecturaArchivo::Resultado::Error;
      lectura.motivo = Motivo();
      contenido.clear();
      return lectura;
    }
    contenido.resize(antes + leidos);
    if (leidos == 0) break;
  }
  if (contenido.size() > maximo) {
    contenido.resize(maximo);
    lectura.cortado = true;
  }
  return lectura;
}

LecturaArchivo DiscoWindows::LeerPorPartes(const std::string& ruta, std::uint64_t maximo, ReceptorDeArchivo& receptor) {
  LecturaArchivo lectura;
  Manejador archivo = AbrirParaLeer(ruta, lectura);
  if (!archivo.Valido()) return lectura;
  auto demasiadoGrande = [&lectura] {
    lectura.resultado = LecturaArchivo::Resultado::DemasiadoGrande;
    return lectura;
  };
  LARGE_INTEGER tamanio{};
  if (GetFileSizeEx(archivo.h, &tamanio)) {
    if (static_cast<std::uint64_t>(tamanio.QuadPart) > maximo) return demasiadoGrande();
    receptor.Tamanio(static_cast<std::uint64_t>(tamanio.QuadPart));
  }
  const std::unique_ptr<char[]> parte(new char[kParte]);
  std::uint64_t total = 0;
  for (;;) {
    DWORD leidos = 0;
    if (!LeerAlgo(archivo.h, parte.get(), kParte, leidos)) {
      lectura.resultado = LecturaArchivo::Resultado::Error;
      lectura.motivo = Motivo();
      return lectura;
    }
    if (leidos == 0) break;
    // Un archivo que crece mientras se lee tampoco pasa del máximo.
    total += leidos;
    if (total > maximo) return demasiadoGrande();
    receptor.Recibir(std::string_view(parte.get(), leidos));
  }
  return lectura;
}

std::optional<std::string> DiscoWindows::AgregarLinea(const std::string& ruta, std::string_view linea) {
  bool valida = false;
  const std::wstring ancha = Ancha(ruta, valida);
  if (!valida) return MotivoDeWindows(kRutaInvalida);
  // Solo FILE_APPEND_DATA (sin FILE_WRITE_DATA): el sistema escribe siempre al final, de una vez.
  Manejador archivo(AbrirParaEscribir(ancha, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, OPEN_ALWAYS));
  if (!archivo.Valido()) return MotivoDeWindows(ErrorAlAbrir(ancha));
  // Un dispositivo («NUL») se tragaría el registro sin que nadie lo sepa.
  if (const DWORD motivo = NoEsArchivoComun(archivo.h)) return MotivoDeWindows(motivo);
  LARGE_INTEGER tamanio{};
  if (!GetFileSizeEx(archivo.h, &tamanio)) return Motivo();

  std::string datos;
  if (tamanio.QuadPart > 0) {
    char ultimo = '\n';
    Manejador lectura(CreateFileW(ancha.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    OVERLAPPED posicion{};
    const long long desde = tamanio.QuadPart - 1;
    posicion.Offset = static_cast<DWORD>(desde & 0xFFFFFFFF);
    posicion.OffsetHigh = static_cast<DWORD>(desde >> 32);
    DWORD leidos = 0;
    // Tras un CR suelto basta el LF: otro CR LF dejaría "\r\r\n" y estropearía esa línea.
    if (lectura.Valido() && ReadFile(lectura.h, &ultimo, 1, &leidos, &posicion) && leidos == 1 && ultimo != '\n')
      datos = ultimo == '\r' ? "\n" : "\r\n";
  }
  datos.append(linea);

  if (!EscribirTodo(archivo.h, datos.data(), datos.size())) {
    const DWORD error = GetLastError();
    // Una escritura a medias no debe dejar media línea, salvo que otro haya escrito después. El
    // manejador de agregar no puede recortar (no tiene FILE_WRITE_DATA) y, mientras está abierto,
    // ningún otro puede escribir: se lo cierra y se abre uno que sí puede, y se recorta solo si el
    // archivo sigue del tamaño que dejó esta escritura.
    LARGE_INTEGER despues{};
    const bool aMedias = GetFileSizeEx(archivo.h, &despues) && despues.QuadPart > tamanio.QuadPart &&
                         despues.QuadPart < tamanio.QuadPart + static_cast<long long>(datos.size());
    archivo.Cerrar();
    if (aMedias) {
      Manejador recorte(AbrirParaEscribir(ancha, GENERIC_WRITE, OPEN_EXISTING));
      LARGE_INTEGER ahora{};
      FILE_END_OF_FILE_INFO fin{};
      fin.EndOfFile = tamanio;
      if (recorte.Valido() && GetFileSizeEx(recorte.h, &ahora) && ahora.QuadPart == despues.QuadPart)
        SetFileInformationByHandle(recorte.h, FileEndOfFileInfo, &fin, sizeof fin);
    }
    return MotivoDeWindows(error);
  }
  if (!FlushFileBuffers(archivo.h)) return Motivo();
  if (!archivo.Cerrar()) return Motivo();
  return std::nullopt;
}

std::optional<std::string> DiscoWindows::Reemplazar(const std::string& ruta, std::string_view contenido) {
  bool valida = false;
  const std::wstring ancha = Ancha(ruta, valida);
  if (!valida) return MotivoDeWindows(kRutaInvalida);
  const DWORD atributos = GetFileAttributesW(ancha.c_str());
  if (atributos != INVALID_FILE_ATTRIBUTES && !(atributos & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (atributos & FILE_ATTRIBUTE_DIRECTORY) return MotivoDeWindows(kEsCarpeta);
    if (atributos & FILE_ATTRIBUTE_READONLY) return MotivoDeWindows(ERROR_ACCESS_DENIED);
  }
  // El temporal, en la misma carpeta (el reemplazo no cruza unidades) y con un nombre que no pisa nada.
  std::wstring temporal;
  Manejador archivo(INVALID_HANDLE_VALUE);
  for (unsigned intento = 0; !archivo.Valido(); ++intento) {
    temporal = ancha + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(intento) + L".tmp";
    archivo.h = CreateFileW(temporal.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    if (!archivo.Valido() && ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || intento >= 100))
      return MotivoDeWindows(error);
  }
  auto fallo = [&temporal](DWORD error) {
    DeleteFileW(temporal.c_str());
    return MotivoDeWindows(error);
  };
  if (!EscribirTodo(archivo.h, contenido.data(), contenido.size())) return fallo(GetLastError());
  if (!FlushFileBuffers(archivo.h)) return fallo(GetLastError());
  if (!archivo.Cerrar()) return fallo(GetLastError());
  // De una vez y ya en el disco al volver; un enlace simbólico se reemplaza, no se sigue. Si otro
  // programa tiene net.cfg abierto un momento, se vuelve a probar, con el mismo límite que al agregar.
  const ULONGLONG limite = GetTickCount64() + kEsperaPorOtroPrograma;
  while (!MoveFileExW(temporal.c_str(), ancha.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    if (error != ERROR_SHARING_VIOLATION || GetTickCount64() >= limite) return fallo(error);
    Sleep(1);
  }
  return std::nullopt;
}

bool DiscoWindows::PuedeEscribirEn(const std::string& directorio) {
  // Los permisos de Windows (ACL, carpetas protegidas) se saben de verdad probando.
  bool valida = false;
  std::wstring prueba = Ancha(directorio, valida);
  if (!valida) return false;
  if (!prueba.empty() && prueba.back() != L'\\' && prueba.back() != L'/') prueba += L'\\';
  prueba += L"cronotasa-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  Manejador archivo(CreateFileW(prueba.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  return archivo.Valido();
}

std::optional<std::string> DiscoWindows::CrearDirectorio(const std::string& directorio) {
  bool valida = false;
  const std::wstring ancha = Ancha(directorio, valida);
  if (!valida) return MotivoDeWindows(kRutaInvalida);
  // Cada tramo de la ruta, desde la raíz; los que ya existen se dejan como están.
  for (std::size_t i = 0; i <= ancha.size(); ++i) {
    if (i != ancha.size() && ancha[i] != L'\\' && ancha[i] != L'/') continue;
    const std::wstring tramo = ancha.substr(0, i);
    if (tramo.empty() || tramo.back() == L':' || tramo == L"\\\\" || tramo == L"\\") continue;
    if (CreateDirectoryW(tramo.c_str(), nullptr)) continue;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) {
      const DWORD atributos = GetFileAttributesW(tramo.c_str());
      if (atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_DIRECTORY)) continue;
      if (atributos != INVALID_FILE_ATTRIBUTES) return MotivoDeWindows(ERROR_DIRECTORY);
    }
    // Los primeros tramos de una ruta de red (\\servidor, \\servidor\recurso) no se crean.
    if (ancha.rfind(L"\\\\", 0) == 0 && std::count(tramo.begin(), tramo.end(), L'\\') <= 3) continue;
    return MotivoDeWindows(error);
  }
  return std::nullopt;
}
