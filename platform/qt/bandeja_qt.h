// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// El aviso de que el área de notificación apareció o desapareció, donde la plataforma lo da: la de
// X11 lo dice por una señal de su interfaz nativa. Donde no lo da, hay que volver a mirar
// QSystemTrayIcon::isSystemTrayAvailable() en los momentos en que importa.
class AvisoDeBandeja final : public QObject {
  Q_OBJECT

 public:
  explicit AvisoDeBandeja(QObject* parent = nullptr);

  // Si la plataforma avisa: entonces Cambiada llega sola.
  bool Avisa() const { return avisa_; }

 signals:
  void Cambiada();

 private:
  bool avisa_ = false;
};
