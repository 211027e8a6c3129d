// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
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

// Los segundos transcurridos desde el último texto mostrado (uno por pulso; más si el pulso llegó
// tarde): cuenta, cobra los minutos completos y arma los tres textos. El tooltip cambia de forma
// una vez por llamada, porque cada llamada es una actualización que se ve.
TextosMedidor AvanzarMedidor(EstadoSesion& estado, const Regional& regional, int64_t segundos = 1);

// Reparte los minutos cobrados que faltan entre la hora alta y la baja, según el precio que regía
// al comienzo de cada uno (el de la conexión más los segundos medidos antes de él).
void ClasificarMinutos(EstadoSesion& estado);

// Vuelve a cero el tiempo y el gasto; el turno del tooltip sigue donde estaba.
void ReiniciarMedidor(EstadoSesion& estado);
