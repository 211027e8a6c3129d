// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

// A realistic activity.log: one to four connections a day going back in time, each a few minutes to a
// few hours long, at the default peak price.
std::string GenerarRegistro(std::size_t registros);

// Writes it into a fresh temporary file and returns the path.
std::string EscribirRegistroTemporal(std::size_t registros);
