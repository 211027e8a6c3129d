// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

// Un cuadro de progreso modal que un adaptador muestra mientras espera al sistema, con un botón
// para cancelar. No espera nada por sí mismo: el adaptador sigue con su bucle de eventos.
class Progreso {
 public:
  virtual ~Progreso() = default;
  // Muestra el cuadro con `texto`; `alCancelar` corre si el usuario lo cancela.
  virtual void Mostrar(const std::string& texto, std::function<void()> alCancelar) = 0;
  // Lo cierra, si estaba a la vista; después ya no llama a `alCancelar`.
  virtual void Ocultar() = 0;
};
