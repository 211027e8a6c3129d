// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QGuiApplication;
class frmMain;

// Lleva al programa los finales que no pide el usuario: el fin de la sesión del escritorio y, en
// Linux, SIGTERM, SIGINT y SIGHUP. Con una conexión medida, se corta y se registra antes de salir.
void AtenderFinForzado(QGuiApplication& aplicacion, frmMain& ventana);
