// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fecha.h"
#include "opcional.h"
#include "registro.h"

class Regional;

enum class AccionLimite { Avisar, Cortar };

// El límite de gasto del mes de limite.cfg, en centavos exactos; cero es sin límite.
struct LimiteGasto {
  std::int64_t centavos = 0;
  AccionLimite accion = AccionLimite::Avisar;

  bool Activo() const { return centavos > 0; }
  friend bool operator==(const LimiteGasto&, const LimiteGasto&) = default;
};

struct LecturaLimite {
  LimiteGasto limite;
  std::vector<ErrorDeLinea> errores;
};

// Una línea IMPORTE,ACCION («20.00,cortar»); las vacías y los comentarios no cuentan. Con algún
// error no hay límite.
LecturaLimite LeerTextoLimite(std::string_view texto);
std::vector<ErrorDeLinea> RevisarLimite(std::string_view texto);

extern const char* const kEjemploLimite;

// Hasta dónde llegó lo gastado en el mes frente al límite: nada, el 80 % o todo.
enum class UmbralLimite { Ninguno, Ochenta, Lleno };
UmbralLimite UmbralAlcanzado(const LimiteGasto& limite, std::int64_t gastadoCentavos);

// Lo gastado en las conexiones que empezaron en el mes del momento dado, en centavos exactos,
// sumado como en el gráfico.
std::int64_t CentavosDelMes(std::span<const RegistroSesion> filas, FechaHora momento);

// «Este mes lleva gastados $ 16,00 de su límite de $ 20,00.»
std::string TextoAvisoLimite(const Regional& regional, const LimiteGasto& limite, std::int64_t gastadoCentavos,
                             UmbralLimite umbral);
// «Se cortó la conexión: llegó al límite de gasto del mes ($ 20,00).»
std::string TextoCorteLimite(const Regional& regional, const LimiteGasto& limite);
// Antes de marcar, con el límite ya alcanzado: la negativa (cortar) o la pregunta (avisar).
std::string TextoLimiteAlcanzado(const Regional& regional, const LimiteGasto& limite, std::int64_t gastadoCentavos);
