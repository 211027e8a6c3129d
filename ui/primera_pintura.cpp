// SPDX-License-Identifier: GPL-3.0-or-later
#include "primera_pintura.h"

#include <QEvent>
#include <QWidget>

#include <utility>

PrimeraPintura::PrimeraPintura() = default;

PrimeraPintura::~PrimeraPintura() {
  if (principal_ && escuchando_) principal_->removeEventFilter(this);
}

// Solo los eventos de esa ventana: un filtro de toda la aplicación vería cada evento del arranque.
void PrimeraPintura::Esperar(QWidget& principal) {
  principal_ = &principal;
  principal.installEventFilter(this);
}

void PrimeraPintura::Despues(std::function<void()> tarea) {
  if (pintada_) {
    tarea();
    return;
  }
  despues_.push_back(std::move(tarea));
}

bool PrimeraPintura::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() == QEvent::Paint && objeto == principal_ && !pedida_) {
    // Diferido: la pintura que empieza se manda al servidor antes de que el bucle atienda esto.
    QMetaObject::invokeMethod(this, &PrimeraPintura::Hacer, Qt::QueuedConnection);
    pedida_ = true;
  }
  return false;
}

void PrimeraPintura::Hacer() {
  pintada_ = true;
  escuchando_ = false;
  if (principal_) principal_->removeEventFilter(this);
  const auto tareas = std::exchange(despues_, {});
  for (const auto& tarea : tareas) tarea();
}
