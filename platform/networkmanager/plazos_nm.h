// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

// Cuánto espera el adaptador de NetworkManager. Las pruebas los acortan al construirlo.
struct PlazosNm {
  // Lo más que dura un marcado, de la primera pregunta al servicio a la línea activa.
  std::chrono::milliseconds marcado = std::chrono::minutes(2);
  // Lo que se espera a que el servicio que volvió vuelva a anunciar sus conexiones activas.
  std::chrono::milliseconds esperaTrasVolver = std::chrono::seconds(10);
  // Lo más que espera el adaptador, al destruirse, lo que quedó en camino.
  std::chrono::milliseconds esperaAlTerminar = std::chrono::seconds(5);
};
