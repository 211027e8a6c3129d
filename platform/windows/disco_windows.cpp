// SPDX-License-Identifier: GPL-3.0-or-later
#include "disco_windows.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace {

constexpr DWORD kRutaInvalida = 0xE0000001;  // propio: la ruta no es UTF-8 válido
constexpr DWORD kEsCarpeta = 0xE0000003;     // propio: una carpeta donde va un archivo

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

LecturaArchivo DiscoWindows::Leer(const std::string& ruta) {
  LecturaArchivo lectura;
  bool valida = false;
  const std::wstring ancha = Ancha(ruta, valida);
  if (!valida) {
    lectura.resultado = LecturaArchivo::Resultado::Error;
    lectura.motivo = MotivoDeWindows(kRutaInvalida);
    return lectura;
  }
  Manejador archivo(CreateFileW(ancha.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!archivo.Valido()) {
    const DWORD error = ErrorAlAbrir(ancha);
    lectura.resultado = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                            ? LecturaArchivo::Resultado::NoExiste
                            : LecturaArchivo::Resultado::Error;
    lectura.motivo = MotivoDeWindows(error);
    return lectura;
  }
  LARGE_INTEGER tamanio{};
  if (GetFileSizeEx(archivo.h, &tamanio) && tamanio.QuadPart > 0)
    lectura.contenido.reserve(static_cast<std::size_t>(tamanio.QuadPart));
  char bloque[1 << 16];
  for (;;) {
    DWORD leidos = 0;
    if (!ReadFile(archivo.h, bloque, sizeof bloque, &leidos, nullptr)) {
      lectura.resultado = LecturaArchivo::Resultado::Error;
      lectura.motivo = Motivo();
      lectura.contenido.clear();
      return lectura;
    }
    if (leidos == 0) break;
    lectura.contenido.append(bloque, leidos);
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
    if (lectura.Valido() && ReadFile(lectura.h, &ultimo, 1, &leidos, &posicion) && leidos == 1 && ultimo != '\n')
      datos = "\r\n";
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
  Manejador archivo(
      CreateFileW(ancha.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!archivo.Valido()) return Motivo();
  if (!EscribirTodo(archivo.h, contenido.data(), contenido.size())) return Motivo();
  if (!FlushFileBuffers(archivo.h)) return Motivo();
  if (!archivo.Cerrar()) return Motivo();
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
