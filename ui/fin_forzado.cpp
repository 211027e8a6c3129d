// SPDX-License-Identifier: GPL-3.0-or-later
#include "fin_forzado.h"

#include <QGuiApplication>
#include <QSessionManager>

#include "frm_main.h"

#ifndef _WIN32
#include <csignal>

#include "senales_posix.h"
#endif

void AtenderFinForzado(QGuiApplication& aplicacion, frmMain& ventana) {
  QObject::connect(&aplicacion, &QGuiApplication::commitDataRequest, &ventana, &frmMain::FinForzado);
#ifndef _WIN32
  auto* senales = new SenalesPosix({SIGTERM, SIGINT, SIGHUP}, &ventana);
  QObject::connect(senales, &SenalesPosix::Recibida, &ventana, &frmMain::FinForzado);
#endif
}
