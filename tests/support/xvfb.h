// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Un servidor X privado (Xvfb -displayfd, así no hay un número de pantalla fijo) y un área de
// notificación (trayer), para las pruebas y herramientas que necesitan ventanas de verdad. Se
// arranca antes de que exista la QApplication.

#include <sys/types.h>

#include <string>

class XvfbServer {
 public:
  XvfbServer() = default;
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  ~XvfbServer();

  // Arranca Xvfb con esa pantalla ("640x480x24") y fija DISPLAY y QT_QPA_PLATFORM=xcb.
  bool Start(const std::string& screen);
  // Arranca trayer en la esquina de abajo a la derecha; StopTray lo para.
  bool StartTray();
  void StopTray();
  // Arranca openbox, para que las ventanas tengan su barra de título (para las capturas).
  bool StartWindowManager();
  void Stop();

  const std::string& Display() const { return display_; }

 private:
  pid_t server_ = -1;
  pid_t tray_ = -1;
  pid_t windowManager_ = -1;
  std::string display_;
};
