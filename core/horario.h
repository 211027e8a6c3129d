// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fecha.h"
#include "opcional.h"

// Una franja de hora baja: los días en que empieza (bit 0 el lunes … bit 6 el domingo) y sus
// minutos del día, de 0 a 1440. Si empieza después de terminar, cruza la medianoche y termina al
// día siguiente.
struct FranjaBaja {
  std::uint8_t dias = 0;
  int desde = 0;
  int hasta = 0;

  friend bool operator==(const FranjaBaja&, const FranjaBaja&) = default;
};

// Las horas bajas de horario.cfg; todo minuto que no está en ellas es de hora alta.
struct Horario {
  std::vector<FranjaBaja> franjas;
  std::vector<std::chrono::local_days> feriados;  // días enteros de hora baja

  // Sin franjas ni feriados: todo se cobra a la hora alta, como sin el archivo.
  bool Vacio() const { return franjas.empty() && feriados.empty(); }
};

struct LecturaHorario {
  Horario horario;
  std::vector<ErrorDeLinea> errores;
};

// Lee el texto de horario.cfg; con algún error, el horario no vale y todo se cobra a la hora alta.
LecturaHorario LeerTextoHorario(std::string_view texto);

// Solo los errores, para revisar lo escrito en el cuadro.
std::vector<ErrorDeLinea> RevisarHorario(std::string_view texto);

// Si en ese momento (hora local, sin cambios de horario de verano) rige la hora baja.
bool EsHoraBaja(const Horario& horario, FechaHora momento);

// Lo que propone el cuadro cuando no hay horario.cfg: el ejemplo, comentado.
extern const char* const kEjemploHorario;
