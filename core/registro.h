// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fecha.h"
#include "puertos.h"

// Una conexión cobrada, una línea de activity.log.
struct RegistroSesion {
  FechaHora Comienzo{};
  FechaHora Fin{};
  float Minutos = 0;  // se escriben enteros, pero el formato los lee como número («12.5»)
  float Gasto = 0;

  friend bool operator==(const RegistroSesion&, const RegistroSesion&) = default;
};

struct LecturaRegistros {
  std::vector<RegistroSesion> registros;  // en el orden del archivo
  bool falta = false;                     // no había archivo
  std::string error;                      // el motivo, si no se pudo leer
  bool demasiadoGrande = false;           // pasaba de kMaximoRegistro: no se leyó
  bool sinMemoria = false;                // no hubo memoria para tantos registros
  std::size_t lineasIlegibles = 0;
  std::size_t primeraIlegible = 0;  // número de línea, desde 1; 0 si no hubo
};

// Lo más que el informe lee de activity.log: unos cinco millones de conexiones, siglos de uso; más
// que eso no es un registro de verdad (un archivo disperso, uno que no para de crecer).
constexpr std::uint64_t kMaximoRegistro = std::uint64_t{256} << 20;
// Una línea del programa tiene unos 50 bytes; una más larga que esto es ilegible y no se guarda.
constexpr std::size_t kLargoMaximoDeLinea = 4096;

// El mes del último día leído: las fechas seguidas de un registro suelen ser del mismo mes, y así
// ese mes no se vuelve a validar ni a contar; del día basta con sus dos cifras.
struct DiaLeido {
  std::uint64_t mes = 0;  // los ocho bytes de "aaaa-mm-"
  long primero = 0;       // días desde 1970-01-01 hasta el primero de ese mes
  unsigned dias = 0;      // los días de ese mes; 0 antes de leer alguno
};

// Lee activity.log a medida que llegan sus partes: no guarda más que los registros y el trozo de
// línea que queda entre dos partes (a lo sumo el largo máximo de una línea). Una línea termina en
// CR LF, en LF o en un CR suelto, como la separe el editor que la escribió. Salta las líneas en
// blanco y cuenta las ilegibles, con las demasiado largas (el largo cuenta el CR del fin de línea).
class LectorRegistros final : public ReceptorDeArchivo {
 public:
  explicit LectorRegistros(std::size_t largoMaximo = kLargoMaximoDeLinea) : largoMaximo_(largoMaximo) {}
  void Tamanio(std::uint64_t bytes) override;
  void Recibir(std::string_view parte) override;
  // Lo leído, con la última línea aunque no termine en salto.
  LecturaRegistros Terminar();

 private:
  void Lineas(const char* p, const char* fin);
  void Ilegible();
  void Guardar(std::string_view trozo);

  std::size_t largoMaximo_;
  LecturaRegistros lectura_;
  std::size_t numero_ = 0;  // de la última línea empezada
  DiaLeido dia_;
  std::string cabeza_;  // los primeros bytes, hasta saber si son la marca UTF-8
  bool alPrincipio_ = true;
  std::string resto_;       // la línea empezada en una parte anterior
  bool saltando_ = false;   // dentro de una línea demasiado larga, ya contada
  bool crAlFinal_ = false;  // la parte anterior terminó en CR: un LF al comienzo de esta es de ese salto
};

// La línea del registro con su CR LF.
std::string TextoRegistro(const RegistroSesion& registro);

// Una línea sin su salto; nada si no es un registro.
std::optional<RegistroSesion> LeerLineaRegistro(std::string_view linea);

// Todo el contenido de un activity.log de una vez, como LectorRegistros.
LecturaRegistros LeerTextoRegistros(std::string_view texto);

// Devuelve el motivo si no se pudo escribir.
[[nodiscard]] std::optional<std::string> AgregarRegistro(Disco& disco, const std::string& ruta,
                                                         const RegistroSesion& registro);

// Lo que el informe (o la ventana que se nombra, como «el gráfico») le dice a quien lo abre sobre la
// lectura: que falta el archivo, que no se pudo leer y por qué, o cuántas líneas no se entendieron;
// vacío si todo se leyó.
std::string AvisoDeLectura(const LecturaRegistros& lectura, bool hayFilas, std::string_view ventana = "el informe");

LecturaRegistros LeerRegistros(Disco& disco, const std::string& ruta);
// true si el archivo se leyó; si no, anota en `lectura` qué pasó: que falta, el error, que es demasiado grande.
bool AnotarComoSeLeyo(const LecturaArchivo& archivo, LecturaRegistros& lectura);
