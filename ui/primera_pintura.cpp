// SPDX-License-Identifier: GPL-3.0-or-later
#include "primera_pintura.h"

#include <QApplication>
#include <QEvent>

#include <utility>

PrimeraPintura::PrimeraPintura() { qApp->installEventFilter(this); }

PrimeraPintura::~PrimeraPintura() {
  if (escuchando_) qApp->removeEventFilter(this);
}

void PrimeraPintura::Esperar(QWidget& principal) { principal_ = &principal; }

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
  qApp->removeEventFilter(this);
  const auto tareas = std::exchange(despues_, {});
  for (const auto& tarea : tareas) tarea();
}
