// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "puertos.h"
#include "registro.h"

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
