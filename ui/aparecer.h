// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <string>

#include "puertos.h"

// Si la ventana está abierta (aunque minimizada), la trae al frente con el teclado y devuelve true;
// una cerrada espera su borrado y no cuenta.
inline bool TraerAlFrente(QWidget* ventana) {
  if (!ventana || !ventana->isVisible()) return false;
  if (ventana->isMinimized()) ventana->showNormal();
  ventana->raise();
  ventana->activateWindow();
  return true;
}

// La muestra al frente y, si hay algo que decir de lo que leyó, lo dice ya a la vista (main.cpp hace
// que los cuadros vayan sobre ella); al cerrarse el aviso, el teclado vuelve a la ventana.
inline void AparecerConAviso(QWidget& ventana, Dialogos& dialogos, const std::string& aviso) {
  ventana.show();
  ventana.raise();
  ventana.activateWindow();
  if (aviso.empty()) return;
  dialogos.MostrarMensaje(aviso, Botones::Aceptar, Icono::Exclamacion, "Cronotasa");
  ventana.raise();
  ventana.activateWindow();
}
