// SPDX-License-Identifier: GPL-3.0-or-later
// Cuadros y progreso que no muestran nada, para los programas que construyen un marcador sin que
// nadie responda: el de Windows muestra los suyos, y el de NetworkManager sin widgets no se corre.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "progreso.h"
#include "puertos.h"

struct DialogosNulos final : Dialogos {
  std::optional<std::string> PedirTexto(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  void MostrarMensaje(const std::string&, Botones, Icono, const std::string&) override {}
  bool Preguntar(const std::string&, const std::string&) override { return false; }
  std::optional<std::string> EditarTexto(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
};

struct ProgresoNulo final : Progreso {
  void Mostrar(const std::string&, std::function<void()>) override {}
  void Ocultar() override {}
};
