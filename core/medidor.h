// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

struct EstadoSesion;
class Regional;

struct TextosMedidor {
  std::string tiempo;
  std::string gasto;
  std::string tooltip;
};

// Los textos de la ventana para lo medido hasta ahora, sin avanzar.
std::string TextoTiempo(const EstadoSesion& estado);
std::string TextoGasto(const EstadoSesion& estado, const Regional& regional);

// Un segundo más de conexión: cuenta, cobra los minutos completos y arma los tres textos.
TextosMedidor AvanzarMedidor(EstadoSesion& estado, const Regional& regional);

// Vuelve a cero el tiempo y el gasto; el turno del tooltip sigue donde estaba.
void ReiniciarMedidor(EstadoSesion& estado);
