// SPDX-License-Identifier: GPL-3.0-or-later
#include "medidor.h"

#include <string>

#include "estado.h"
#include "puertos.h"

namespace {

std::string DosCifras(int32_t valor) { return valor < 10 ? "0" + std::to_string(valor) : std::to_string(valor); }

std::string HorasMinutosSegundos(const EstadoSesion& estado) {
  const std::string h = estado.intHoras == 0 ? "00" : std::to_string(estado.intHoras);
  return h + ":" + DosCifras(estado.intMinutos) + ":" + DosCifras(estado.intSegundos);
}

}  // namespace

void ClasificarMinutos(EstadoSesion& estado) {
  if (estado.horario.Vacio()) {
    estado.lngMinutosAlta = estado.lngMinutosCobrados;
    estado.lngMinutosBaja = 0;
    return;
  }
  // Una vez por minuto completado: el pulso de cada segundo solo compara dos contadores.
  for (int32_t k = estado.lngMinutosAlta + estado.lngMinutosBaja; k < estado.lngMinutosCobrados; ++k) {
    // El minuto k + 1 empieza k × 60 s medidos después del comienzo: un cambio del reloj del
    // sistema durante la conexión no cambia el precio de ningún minuto.
    const FechaHora inicio = estado.dtmComienzo + std::chrono::seconds{int64_t{k} * 60};
    if (EsHoraBaja(estado.horario, inicio)) {
      ++estado.lngMinutosBaja;
    } else {
      ++estado.lngMinutosAlta;
    }
  }
}

std::string TextoTiempo(const EstadoSesion& estado) { return "Conectado durante:" + HorasMinutosSegundos(estado); }

std::string TextoGasto(const EstadoSesion& estado, const Regional& regional) {
  return "Gastado hasta el momento:$" + regional.TextoImporte(estado.sngGasto);
}

TextosMedidor AvanzarMedidor(EstadoSesion& estado, const Regional& regional, int64_t segundos) {
  // Con acarreo al llegar a 60, como si se contara de a uno.
  const int64_t total = int64_t{estado.intSegundos} + segundos;
  estado.intSegundos = static_cast<int32_t>(total % 60);
  const int64_t minutos = int64_t{estado.intMinutos} + total / 60;
  estado.intMinutos = static_cast<int32_t>(minutos % 60);
  estado.intHoras = static_cast<int32_t>(int64_t{estado.intHoras} + minutos / 60);

  const std::string reloj = HorasMinutosSegundos(estado);

  // Se cobran solo los minutos completos, recalculados desde los contadores en cada pulso.
  estado.lngMinutosCobrados = estado.intHoras * 60 + estado.intMinutos;
  ClasificarMinutos(estado);
  const double alta = static_cast<double>(estado.tarifa.sngPrecioAlta) * static_cast<double>(estado.lngMinutosAlta);
  const double baja = static_cast<double>(estado.tarifa.sngPrecioBaja) * static_cast<double>(estado.lngMinutosBaja);
  // Sin minutos de hora baja, el mismo producto de siempre, bit a bit.
  estado.sngGasto = static_cast<float>(estado.lngMinutosBaja == 0 ? alta : alta + baja);

  TextosMedidor textos;
  textos.tiempo = TextoTiempo(estado);
  textos.gasto = TextoGasto(estado, regional);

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
  estado.lngMinutosAlta = 0;
  estado.lngMinutosBaja = 0;
  estado.sngGasto = 0;
}
