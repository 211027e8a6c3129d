// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "progreso.h"

class QProgressDialog;

// QProgressDialog sin barra (no se sabe cuánto falta), modal para toda la aplicación, sobre la
// ventana dada, con "Cancelar".
class ProgresoQt final : public Progreso {
 public:
  explicit ProgresoQt(QWidget* padre = nullptr);
  ~ProgresoQt() override;
  void FijarPadre(QWidget* padre) { padre_ = padre; }

  void Mostrar(const std::string& texto, std::function<void()> alCancelar) override;
  void Ocultar() override;

 private:
  QPointer<QWidget> padre_;
  std::unique_ptr<QProgressDialog> caja_;
  std::function<void()> alCancelar_;
};
