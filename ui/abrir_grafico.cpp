// SPDX-License-Identifier: GPL-3.0-or-later
#include "abrir_grafico.h"

#include "frm_grafico.h"

// Each call builds a new parentless chart window, which deletes itself once closed.
bool HayGrafico() { return true; }

QWidget* AbrirVentanaDelGrafico(Puertos& puertos, const std::string& rutaRegistro) {
  auto* grafico = new frmGrafico(puertos, rutaRegistro);
  grafico->Abrir();
  return grafico;
}
