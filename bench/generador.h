// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

// Un activity.log verosímil: de una a cuatro conexiones por día hacia atrás en el tiempo, cada una de
// unos minutos a unas horas, al precio de hora alta predeterminado.
std::string GenerarRegistro(std::size_t registros);

// Lo escribe en un archivo temporal nuevo y devuelve la ruta.
std::string EscribirRegistroTemporal(std::size_t registros);
