// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

class QWidget;
struct Puertos;

// El gráfico de gastos se elige al construir (CRONOTASA_CHART): donde no está Qt Charts, el programa
// se hace sin él y ningún menú lo ofrece. ui/CMakeLists.txt elige cuál de los dos archivos lo cumple.

// Si este programa tiene el gráfico.
bool HayGrafico();

// Una ventana nueva del gráfico, cargada y a la vista; nullptr en un programa sin gráfico.
QWidget* AbrirVentanaDelGrafico(Puertos& puertos, const std::string& rutaRegistro);
