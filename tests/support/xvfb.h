// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A private X server (Xvfb -displayfd, so no fixed display number) and a notification area (trayer)
// for tests and tools that need real windows. Start it before the QApplication exists.

#include <sys/types.h>

#include <string>

class XvfbServer {
 public:
  XvfbServer() = default;
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  ~XvfbServer();

  // Starts Xvfb with the given screen ("640x480x24"), sets DISPLAY and QT_QPA_PLATFORM=xcb.
  bool Start(const std::string& screen);
  // Starts trayer docked at the bottom-right corner; stops it with StopTray.
  bool StartTray();
  void StopTray();
  // Starts openbox, so that windows get their title bars (for screenshots).
  bool StartWindowManager();
  void Stop();

  const std::string& Display() const { return display_; }

 private:
  pid_t server_ = -1;
  pid_t tray_ = -1;
  pid_t windowManager_ = -1;
  std::string display_;
};
