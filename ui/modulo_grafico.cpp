// SPDX-License-Identifier: GPL-3.0-or-later
// La entrada de la biblioteca del gráfico, que cargar_grafico.cpp busca por su nombre.
#include <QtGlobal>

#include "abrir_grafico.h"

extern "C" Q_DECL_EXPORT QWidget* CronotasaAbrirVentanaDelGrafico(Puertos& puertos, const std::string& rutaRegistro) {
  return AbrirVentanaDelGrafico(puertos, rutaRegistro);
}
