// SPDX-License-Identifier: GPL-3.0-or-later
#include "medidor.h"

#include <string>

#include "estado.h"
#include "puertos.h"

namespace {

std::string DosCifras(int32_t valor) { return valor < 10 ? "0" + std::to_string(valor) : std::to_string(valor); }

}  // namespace

TextosMedidor AvanzarMedidor(EstadoSesion& estado, const Regional& regional, int64_t segundos) {
  // Con acarreo al llegar a 60, como si se contara de a uno.
  const int64_t total = int64_t{estado.intSegundos} + segundos;
  estado.intSegundos = static_cast<int32_t>(total % 60);
  const int64_t minutos = int64_t{estado.intMinutos} + total / 60;
  estado.intMinutos = static_cast<int32_t>(minutos % 60);
  estado.intHoras = static_cast<int32_t>(int64_t{estado.intHoras} + minutos / 60);

  const std::string h = estado.intHoras == 0 ? "00" : std::to_string(estado.intHoras);
  const std::string reloj = h + ":" + DosCifras(estado.intMinutos) + ":" + DosCifras(estado.intSegundos);

  // Se cobran solo los minutos completos, recalculados desde los contadores en cada pulso.
  estado.lngMinutosCobrados = estado.intHoras * 60 + estado.intMinutos;
  estado.sngGasto = static_cast<float>(static_cast<double>(estado.tarifa.sngPrecioAlta) *
                                       static_cast<double>(estado.lngMinutosCobrados));

  TextosMedidor textos;
  textos.tiempo = "Conectado durante:" + reloj;
  textos.gasto = "Gastado hasta el momento:$" + regional.TextoImporte(estado.sngGasto);

  estado.intTurno += 1;
  if (estado.intTurno > 2) estado.intTurno = 1;
  textos.tooltip = estado.intTurno == 1 ? "Cronotasa - " + textos.gasto : "Cronotasa - " + reloj;
  return textos;
}

void ReiniciarMedidor(EstadoSesion& estado) {
  estado.intHoras = 0;
  estado.intMinutos = 0;
  estado.intSegundos = 0;
  estado.lngMinutosCobrados = 0;
  estado.sngGasto = 0;
}
