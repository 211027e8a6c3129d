// SPDX-License-Identifier: GPL-3.0-or-later
#include "progreso_qt.h"

#include <QProgressDialog>

ProgresoQt::ProgresoQt(QWidget* padre) : padre_(padre) {}

ProgresoQt::~ProgresoQt() = default;

void ProgresoQt::Mostrar(const std::string& texto, std::function<void()> alCancelar) {
  Ocultar();
  alCancelar_ = std::move(alCancelar);
  caja_ = std::make_unique<QProgressDialog>(padre_);
  caja_->setObjectName(QStringLiteral("ProgresoMarcado"));
  caja_->setWindowTitle(QStringLiteral("Cronotasa"));
  caja_->setLabelText(QString::fromStdString(texto));
  caja_->setCancelButtonText(QStringLiteral("Cancelar"));
  caja_->setRange(0, 0);
  caja_->setAutoClose(false);
  caja_->setAutoReset(false);
  caja_->setWindowModality(Qt::ApplicationModal);
  // Escape o la "X" del marco también cancelan.
  const auto cancelar = [this] {
    if (alCancelar_) alCancelar_();
  };
  QObject::connect(caja_.get(), &QProgressDialog::canceled, cancelar);
  QObject::connect(caja_.get(), &QDialog::rejected, cancelar);
  caja_->show();
}

void ProgresoQt::Ocultar() {
  alCancelar_ = nullptr;
  if (!caja_) return;
  caja_->disconnect();
  caja_->hide();
  // Puede llegar aquí desde su propia señal: que Qt lo borre cuando termine de emitirla.
  caja_.release()->deleteLater();
}
