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
  // Lo mismo, o antes si otra ventana del gestor de ventanas aparece primero (una pregunta del
  // arranque, un aviso; no un menú ni el ícono del área de notificación): en el momento en que se
  // muestra, ya creada y antes de que se vea.
  void AntesDeVerOtra(std::function<void()> tarea);
  bool Pintada() const { return pintada_; }

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  void Hacer();
  void HacerAntesDeVer();

  QPointer<QWidget> principal_;
  std::vector<std::function<void()>> despues_;
  std::vector<std::function<void()>> antesDeVer_;
  bool pedida_ = false;
  bool pintada_ = false;
  bool escuchando_ = true;
};
