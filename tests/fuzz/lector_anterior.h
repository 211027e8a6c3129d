// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// El lector de activity.log de antes, para comparar con él el de ahora (fuzz_diferencias).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "registro.h"

namespace anterior {

struct DiaAnterior {
  char texto[10] = {};  // "aaaa-mm-dd"
  long dias = 0;
  bool hay = false;
};

class LectorAnterior {
 public:
  explicit LectorAnterior(std::size_t largoMaximo = kLargoMaximoDeLinea) : largoMaximo_(largoMaximo) {}
  void Tamanio(std::uint64_t bytes);
  void Recibir(std::string_view parte);
  LecturaRegistros Terminar();

 private:
  void Lineas(const char* p, const char* fin);
  void Ilegible();
  void Guardar(std::string_view trozo);

  std::size_t largoMaximo_;
  LecturaRegistros lectura_;
  std::size_t numero_ = 0;
  DiaAnterior dia_;
  std::string cabeza_;
  bool alPrincipio_ = true;
  std::string resto_;
  bool saltando_ = false;
};

LecturaRegistros LeerTextoRegistros(std::string_view texto);

}  // namespace anterior
