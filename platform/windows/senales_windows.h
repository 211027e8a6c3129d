// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// En Windows un programa con ventanas no recibe señales: el fin de la sesión le llega a Qt como
// commitDataRequest. Está para que el programa se escriba igual en todos los sistemas.
class SenalesWindows final : public QObject {
  Q_OBJECT

 public:
  explicit SenalesWindows(QObject* parent = nullptr) : QObject(parent) {}

 signals:
  void Recibida(int senal);
};
