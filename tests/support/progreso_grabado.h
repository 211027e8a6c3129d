// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Un Progreso que anota lo que se mostró y deja cancelar desde la prueba, como un usuario.

#include <functional>
#include <string>
#include <vector>

#include "progreso.h"

struct ProgresoGrabado final : Progreso {
  std::vector<std::string> mostrados;  // el texto de cada cuadro, en orden
  bool visible = false;
  std::function<void()> cancelar;
  // Corre cada vez que se muestra un cuadro: una prueba puede cancelar desde ahí.
  std::function<void(ProgresoGrabado&)> alMostrar;

  void Mostrar(const std::string& texto, std::function<void()> alCancelar) override {
    mostrados.push_back(texto);
    visible = true;
    cancelar = std::move(alCancelar);
    if (alMostrar) alMostrar(*this);
  }
  void Ocultar() override {
    visible = false;
    cancelar = nullptr;
  }
  // Lo que hace "Cancelar": solo si el cuadro sigue a la vista.
  void Cancelar() {
    if (visible && cancelar) cancelar();
  }
};
