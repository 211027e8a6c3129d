// SPDX-License-Identifier: GPL-3.0-or-later
#include "fin_forzado.h"

#include <QGuiApplication>
#include <QSessionManager>

#include "frm_main.h"
#include "sistema.h"

// Session end and system signals both reach the same slot of ventana, and Qt drops both
// connections when it is destroyed.
void AtenderFinForzado(QGuiApplication& aplicacion, frmMain& ventana) {
  QObject::connect(&aplicacion, &QGuiApplication::commitDataRequest, &ventana, &frmMain::FinForzado);
  auto* senales = new SenalesDelSistema(&ventana);
  QObject::connect(senales, &SenalesDelSistema::Recibida, &ventana, &frmMain::FinForzado);
}
