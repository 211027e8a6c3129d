// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;

// El ícono del área de notificación: dibujo, tooltip, una operación para empezar a mostrarse y un
// evento para volver a la ventana (clic, doble clic o "Mostrar" del menú).
class Tray final : public QObject {
  Q_OBJECT

 public:
  explicit Tray(QObject* parent = nullptr);
  ~Tray() override;

  void Iniciar();
  void FijarTooltip(const QString& texto);
  QString Tooltip() const;

  // Si hay un área de notificación donde mostrar el ícono, según la última revisión.
  bool HayAreaDeNotificacion() const { return disponible_; }

 public slots:
  // Vuelve a mirar si hay área de notificación; avisa si cambió.
  void Revisar();

 signals:
  // El argumento es la forma en que se pidió (clic, doble clic, menú); la ventana no lo usa.
  void Restaurar(int motivo);
  void AreaDeNotificacionCambiada(bool disponible);

 private:
  QSystemTrayIcon* icono_;
  QMenu* menu_;
  bool disponible_;
};
