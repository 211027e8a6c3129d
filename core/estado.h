// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "fecha.h"
#include "horario.h"
#include "limite.h"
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
  // Los archivos opcionales de junto a net.cfg, leídos al arrancar o al guardarlos desde su cuadro.
  std::string strRutaHorario;
  std::string strRutaLimite;
  Horario horario;
  LimiteGasto limite;
  // Los minutos cobrados, según el precio que regía al empezar cada uno; suman lngMinutosCobrados.
  int32_t lngMinutosAlta = 0;
  int32_t lngMinutosBaja = 0;
  // Con límite: lo gastado en el mes antes de esta conexión, en centavos, y el umbral ya avisado.
  int64_t curGastoMesPrevio = 0;
  UmbralLimite umbralAvisado = UmbralLimite::Ninguno;

  EstadoSesion() = default;
  EstadoSesion(const EstadoSesion&) = delete;
  EstadoSesion& operator=(const EstadoSesion&) = delete;
};
