// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fecha.h"
#include "puertos.h"
#include "registro.h"
#include "resumen.h"

// Lo que da LeerRegistros, con los registros en dos listas seguidas: los de `lectura` y a
// continuación los de `siguientes`. Juntarlas costaría copiar la mitad de los registros.
struct LecturaEnDos {
  LecturaRegistros lectura;
  std::vector<RegistroSesion> siguientes;
};

// Desde este tamaño el archivo se lee en dos hilos: por debajo, crear el hilo cuesta más de lo que ahorra.
constexpr std::uint64_t kMinimoParaPartir = std::uint64_t{256} << 10;

// Lee activity.log como LectorRegistros, pero en dos mitades a la vez: la primera, hasta el primer
// LF desde la mitad del archivo, se guarda y la lee otro hilo mientras este lee la segunda a medida
// que llega. Un LF cierra siempre una línea, así que ninguna queda partida; lo demás (las líneas
// ilegibles, la primera de ellas, las demasiado largas) sale igual que con un solo lector.
class LectorEnDos final : public ReceptorDeArchivo {
 public:
  // Con `corte`, parte tras el primer LF desde ese byte, sea cual sea el tamaño (para las pruebas).
  explicit LectorEnDos(std::optional<std::uint64_t> corte = std::nullopt) : corte_(corte) {}
  ~LectorEnDos() override;
  LectorEnDos(const LectorEnDos&) = delete;
  LectorEnDos& operator=(const LectorEnDos&) = delete;

  void Tamanio(std::uint64_t bytes) override;
  void Recibir(std::string_view parte) override;
  LecturaEnDos Terminar();

 private:
  void Partir();
  void Esperar();

  std::optional<std::uint64_t> corte_;
  std::uint64_t tamanio_ = 0;
  std::uint64_t recibidos_ = 0;
  std::string primera_;  // los bytes hasta el corte, que lee el otro hilo
  bool partido_ = false;
  LectorRegistros primero_;
  LectorRegistros segundo_;
  LecturaRegistros lecturaPrimera_;
  std::exception_ptr falloPrimera_;
  std::thread hilo_;
};

// Como LeerRegistros, con un LectorEnDos.
LecturaEnDos LeerRegistrosEnDos(Disco& disco, const std::string& ruta);

// Lo que una pasada rápida por activity.log, sin leer sus registros, anticipa de ellos: cuántas
// filas daría si cada línea fuera un registro, y el primero. Con eso la lista del informe se ordena
// mientras los registros se leen en otro hilo; si la lectura da otra cosa, se ordena de nuevo.
struct Anticipo {
  std::size_t filas = 0;
  std::optional<RegistroSesion> primero;  // sin él no se anticipa nada
};

// Cuenta los LF de activity.log y guarda su primera línea. Un archivo de menos de `desde` bytes no
// se cuenta: leerlo cuesta menos que la pasada.
class ContadorDeLineas final : public ReceptorDeArchivo {
 public:
  explicit ContadorDeLineas(std::uint64_t desde = kMinimoParaPartir) : desde_(desde) {}

  void Tamanio(std::uint64_t bytes) override;
  void Recibir(std::string_view parte) override;
  Anticipo Terminar() const;

 private:
  std::uint64_t desde_;
  bool contando_ = false;
  std::size_t saltos_ = 0;
  char ultimo_ = '\n';   // sin bytes, como si terminara en un salto
  std::string primera_;  // hasta su LF, o hasta el largo máximo de una línea
  bool primeraEntera_ = false;
};

// La pasada de ContadorDeLineas por el archivo; nada si no se pudo leer.
Anticipo AnticiparRegistros(Disco& disco, const std::string& ruta, std::uint64_t desde = kMinimoParaPartir);

// activity.log leído (LeerRegistrosEnDos) y sumado (ResumirGastos) en otro hilo desde que se crea;
// Terminar lo espera. Sin lugar para otro hilo, Terminar lo hace todo en el que lo llama.
class LecturaAparte {
 public:
  struct Hecho {
    LecturaEnDos leido;
    ResumenGasto resumen;
  };

  LecturaAparte(Disco& disco, std::string ruta, FechaHora ahora);
  ~LecturaAparte();
  LecturaAparte(const LecturaAparte&) = delete;
  LecturaAparte& operator=(const LecturaAparte&) = delete;

  // Si se lee en otro hilo: solo entonces vale la pena anticipar.
  bool EnOtroHilo() const { return hilo_.joinable(); }
  Hecho Terminar();

 private:
  void Hacer();

  Disco& disco_;
  std::string ruta_;
  FechaHora ahora_;
  Hecho hecho_;
  bool terminado_ = false;
  std::exception_ptr fallo_;
  std::thread hilo_;
};
