// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <initializer_list>

// Las señales con que el sistema pide terminar (SIGTERM, SIGINT, SIGHUP), llevadas al bucle de
// eventos: el manejador solo escribe un byte en una tubería y el aviso llega como una señal de Qt.
class SenalesPosix final : public QObject {
  Q_OBJECT

 public:
  explicit SenalesPosix(QObject* parent = nullptr, std::initializer_list<int> senales = {SIGTERM, SIGINT, SIGHUP});
  ~SenalesPosix() override;

  SenalesPosix(const SenalesPosix&) = delete;
  SenalesPosix& operator=(const SenalesPosix&) = delete;

 signals:
  void Recibida(int senal);

 private:
  void Leer();

  int lectura_ = -1;
  QSocketNotifier* notificador_ = nullptr;
};
