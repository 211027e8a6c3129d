// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Disco;
struct Puertos;

// Lo que está mal en una línea de un archivo opcional: el número, desde 1, y qué («"25:00" no es
// una hora»).
struct ErrorDeLinea {
  std::size_t linea = 0;
  std::string texto;

  friend bool operator==(const ErrorDeLinea&, const ErrorDeLinea&) = default;
};

// Lo más que se lee de horario.cfg o de limite.cfg: unas pocas líneas escritas a mano.
constexpr std::size_t kMaximoOpcional = 8192;

// Un archivo opcional de junto a net.cfg, leído al arrancar o para editarlo.
struct LecturaOpcional {
  enum class Estado { Falta, Leido, Ilegible };
  Estado estado = Estado::Falta;
  std::string texto;     // Leido: el contenido, sin la marca UTF-8
  std::string problema;  // Ilegible: por qué, en castellano y con el nombre del archivo
};

// Como net.cfg: solo un archivo común (un enlace vale por aquel al que lleva) de a lo sumo
// kMaximoOpcional bytes; cualquier otra cosa es ilegible, con su motivo.
LecturaOpcional LeerOpcional(Disco& disco, const std::string& ruta, std::string_view nombre);

// Las líneas del texto sin su fin (CR LF o LF), para leerlas de a una.
std::vector<std::string_view> PartirLineas(std::string_view texto);

// Sin blancos ni tabuladores a los lados.
std::string_view Recortar(std::string_view texto);

// Una línea que no dice nada: vacía, en blanco o un comentario que empieza con '#'.
bool LineaSinDatos(std::string_view linea);

// «horario.cfg, línea 3: "25:00" no es una hora», una por renglón; las primeras, y cuántas más hay.
std::string TextoErrores(std::string_view nombre, const std::vector<ErrorDeLinea>& errores);

// El texto con CR LF al final de cada línea, como se guardan los archivos del programa.
std::string ConFinesCrLf(std::string_view texto);

// Lo que hace falta para editar un archivo opcional: su nombre, el título y la explicación del
// cuadro, el texto que se propone cuando no hay archivo, y cómo se revisa (los errores; ninguno si vale).
struct EdicionOpcional {
  std::string ruta;
  std::string nombre;
  std::string titulo;
  std::string explicacion;
  std::string ejemplo;
  std::vector<ErrorDeLinea> (*revisar)(std::string_view texto) = nullptr;
};

// El cuadro con el texto del archivo (o el ejemplo): al aceptar se revisa línea por línea y, si hay
// errores, se los muestra y se vuelve al cuadro con lo escrito; sin errores se guarda
// reemplazándolo sin riesgo. Devuelve el texto guardado (con CR LF), o nada si se canceló, no se
// pudo guardar (y se dijo por qué) o se pidió terminar.
std::optional<std::string> EditarOpcional(Puertos& puertos, const EdicionOpcional& edicion);
