// SPDX-License-Identifier: GPL-3.0-or-later
#include "abrir_grafico.h"

bool HayGrafico() { return false; }

QWidget* AbrirVentanaDelGrafico(Puertos& /*puertos*/, const std::string& /*rutaRegistro*/) { return nullptr; }
