// SPDX-License-Identifier: GPL-3.0-or-later
#include "medidor.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

#include "estado.h"
#include "puertos.h"

namespace {

// "00", "5" o "12" horas, y los minutos y segundos con dos cifras. El pulso lo escribe cada segundo
// (dos veces, en el tiempo y en el tooltip): en un búfer, sin las copias de to_string y las sumas.
class HoraMedida {
 public:
  explicit HoraMedida(const EstadoSesion& estado) {
    if (estado.intHoras == 0) {
      Letra('0');
      Letra('0');
    } else {
      Numero(estado.intHoras);
    }
    Letra(':');
    DosCifras(estado.intMinutos);
    Letra(':');
    DosCifras(estado.intSegundos);
  }
  std::string_view Texto() const { return {letras_.data(), largo_}; }

 private:
  void Letra(char c) { letras_[largo_++] = c; }
  void Numero(int32_t valor) {
    largo_ = static_cast<std::size_t>(
        std::to_chars(letras_.data() + largo_, letras_.data() + letras_.size(), valor).ptr - letras_.data());
  }
  void DosCifras(int32_t valor) {
    if (valor < 10) Letra('0');
    Numero(valor);
  }

  // Lo más largo: dos veces "0" y el menor int32_t, y las horas, con sus dos ":".
  std::array<char, 40> letras_{};
  std::size_t largo_ = 0;
};

// Con una sola reserva de memoria.
std::string Unir(std::string_view a, std::string_view b) {
  std::string texto;
  texto.reserve(a.size() + b.size());
  texto.append(a);
  texto.append(b);
  return texto;
}

constexpr std::string_view kConectado = "Conectado durante:";
constexpr std::string_view kGastado = "Gastado hasta el momento:$";
constexpr std::string_view kTitulo = "Cronotasa - ";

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

std::string TextoTiempo(const EstadoSesion& estado) { return Unir(kConectado, HoraMedida(estado).Texto()); }

std::string TextoGasto(const EstadoSesion& estado, const Regional& regional) {
  return Unir(kGastado, regional.TextoImporte(estado.sngGasto));
}

TextosMedidor AvanzarMedidor(EstadoSesion& estado, const Regional& regional, int64_t segundos) {
  // Con acarreo al llegar a 60, como si se contara de a uno.
  const int64_t total = int64_t{estado.intSegundos} + segundos;
  estado.intSegundos = static_cast<int32_t>(total % 60);
  const int64_t minutos = int64_t{estado.intMinutos} + total / 60;
  estado.intMinutos = static_cast<int32_t>(minutos % 60);
  estado.intHoras = static_cast<int32_t>(int64_t{estado.intHoras} + minutos / 60);

  const HoraMedida reloj(estado);

  // Se cobran solo los minutos completos, recalculados desde los contadores en cada pulso.
  estado.lngMinutosCobrados = estado.intHoras * 60 + estado.intMinutos;
  ClasificarMinutos(estado);
  const double alta = static_cast<double>(estado.tarifa.sngPrecioAlta) * static_cast<double>(estado.lngMinutosAlta);
  const double baja = static_cast<double>(estado.tarifa.sngPrecioBaja) * static_cast<double>(estado.lngMinutosBaja);
  // Sin minutos de hora baja, el mismo producto de siempre, bit a bit.
  estado.sngGasto = static_cast<float>(estado.lngMinutosBaja == 0 ? alta : alta + baja);

  TextosMedidor textos;
  textos.tiempo = Unir(kConectado, reloj.Texto());
  textos.gasto = TextoGasto(estado, regional);

  estado.intTurno += 1;
  if (estado.intTurno > 2) estado.intTurno = 1;
  textos.tooltip = Unir(kTitulo, estado.intTurno == 1 ? std::string_view(textos.gasto) : reloj.Texto());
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
