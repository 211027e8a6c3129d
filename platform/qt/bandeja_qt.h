// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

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

// Donde Qt dibuja él mismo el mensaje del área de notificación (X11 sin servicio de avisos), su
// botón de cierre es una cruz sin nombre para un lector de pantalla: se le da `nombre` (también
// como tooltip). Donde el mensaje lo muestra el escritorio, no hay nada que nombrar.
void NombrarCierreDelMensaje(const QString& nombre);
