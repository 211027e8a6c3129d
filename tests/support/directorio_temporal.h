// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

// El separador con que el núcleo une las rutas en este sistema ('\\' en Windows).
inline constexpr char kSeparador = static_cast<char>(std::filesystem::path::preferred_separator);

// Una ruta dentro de `directorio`, unida como la une el núcleo.
inline std::string EnCarpeta(const std::string& directorio, const std::string& nombre) {
  return directorio + kSeparador + nombre;
}

// Las rutas del núcleo y de los adaptadores son UTF-8; en Windows path::string() daría la página
// de códigos ANSI.
inline std::string TextoUtf8(const std::filesystem::path& ruta) {
  const std::u8string u8 = ruta.u8string();
  return {u8.begin(), u8.end()};
}
inline std::filesystem::path RutaUtf8(const std::string& ruta) { return std::u8string(ruta.begin(), ruta.end()); }

// Un directorio nuevo en $TMPDIR (%TEMP% en Windows), borrado con todo lo suyo al final de la prueba.
class DirectorioTemporal {
 public:
  DirectorioTemporal() {
    // mkdtemp no existe en Windows: se prueba con nombres al azar hasta crear uno nuevo.
    std::random_device semilla;
    std::mt19937_64 azar((std::uint64_t{semilla()} << 32) ^ semilla());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int intento = 0; intento < 100; ++intento) {
      const std::filesystem::path ruta = base / ("cronotasa-" + std::to_string(azar() % 1000000000));
      if (std::filesystem::create_directory(ruta)) {
        ruta_ = TextoUtf8(ruta);
        return;
      }
    }
    throw std::runtime_error("no se pudo crear un directorio temporal en " + base.string());
  }
  ~DirectorioTemporal() {
    std::error_code e;
    std::filesystem::permissions(RutaUtf8(ruta_), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 e);
    std::filesystem::remove_all(RutaUtf8(ruta_), e);
  }
  DirectorioTemporal(const DirectorioTemporal&) = delete;
  DirectorioTemporal& operator=(const DirectorioTemporal&) = delete;

  const std::string& ruta() const { return ruta_; }
  std::string operator/(const std::string& nombre) const { return EnCarpeta(ruta_, nombre); }

  static std::string Leer(const std::string& ruta) {
    std::ifstream f(RutaUtf8(ruta), std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  static void Escribir(const std::string& ruta, const std::string& contenido) {
    std::ofstream(RutaUtf8(ruta), std::ios::binary) << contenido;
  }

 private:
  std::string ruta_;
};

// Lo que wine no sabe tender desde Windows lo tiende tests/wine/ desde Linux antes de correr las
// pruebas, y nombra cada cosa en una variable del entorno; fuera de wine no hay nada de eso.
inline std::optional<std::string> TendidoDesdeLinux(const char* variable) {
  const char* valor = std::getenv(variable);
  if (!valor || !*valor) return std::nullopt;
  return std::string(valor);
}

// Una carpeta cuyo activity.log es un enlace a /dev/full: toda escritura encuentra el disco lleno.
// En Windows wine no crea enlaces simbólicos: es la que tendió tests/wine/, o nada.
inline std::optional<std::string> CarpetaConRegistroLleno(const DirectorioTemporal& dir) {
#ifdef _WIN32
  (void)dir;
  return TendidoDesdeLinux("CRONOTASA_CARPETA_LLENA");
#else
  std::filesystem::create_symlink("/dev/full", dir / "activity.log");
  return dir.ruta();
#endif
}

// Una carpeta vacía donde no se pueden crear archivos. En Windows eso lo decide la lista de acceso
// (ACL), que wine no aplica, y el atributo de solo lectura no vale para carpetas: es una carpeta
// sin permiso de escritura que tendió tests/wine/ desde Linux, o nada.
inline std::optional<std::string> CarpetaDeSoloLectura(const DirectorioTemporal& dir) {
#ifdef _WIN32
  (void)dir;
  return TendidoDesdeLinux("CRONOTASA_CARPETA_DE_SOLO_LECTURA");
#else
  std::filesystem::permissions(dir.ruta(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  return dir.ruta();
#endif
}
