// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "fecha.h"
#include "tarifa.h"

// El estado de todo el proceso: una sola instancia, creada en cero, que vive hasta el final.
struct EstadoSesion {
  std::string strRutaConfig;
  std::string strRutaRegistro;
  Tarifa tarifa;
  int32_t intHoras = 0;
  int32_t intMinutos = 0;
  int32_t intSegundos = 0;
  int32_t lngMinutosCobrados = 0;
  float sngGasto = 0;
  FechaHora dtmComienzo{};
  int16_t intTurno = 0;
  // Momento de la conexión en el reloj monótono: el pulso se pone al día con él.
  std::chrono::milliseconds durComienzoMonotono{0};

  EstadoSesion() = default;
  EstadoSesion(const EstadoSesion&) = delete;
  EstadoSesion& operator=(const EstadoSesion&) = delete;
};
