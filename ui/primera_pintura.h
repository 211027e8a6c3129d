// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

// Lo que no hace falta para lo primero que se ve se hace enseguida después de la primera pintura de
// la ventana principal, que así llega antes a la pantalla.
class PrimeraPintura final : public QObject {
 public:
  PrimeraPintura();
  ~PrimeraPintura() override;

  // La ventana cuya primera pintura se espera.
  void Esperar(QWidget& principal);
  // Después de esa pintura, ya mandada al servidor de ventanas.
  void Despues(std::function<void()> tarea);
  bool Pintada() const { return pintada_; }

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  void Hacer();

  QPointer<QWidget> principal_;
  std::vector<std::function<void()>> despues_;
  bool pedida_ = false;
  bool pintada_ = false;
  bool escuchando_ = true;
};
