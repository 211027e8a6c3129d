// SPDX-License-Identifier: GPL-3.0-or-later
#include "primera_pintura.h"

#include <QApplication>
#include <QEvent>

#include <utility>

namespace {

// Una ventana que el gestor de ventanas muestra como tal, con su dibujo: no un menú, un tooltip ni
// una que lo saltea (la del ícono del área de notificación de X11, que aparece antes que la principal).
bool VeLaElGestor(const QWidget& ventana) {
  if (!ventana.isWindow() || ventana.windowFlags().testFlag(Qt::BypassWindowManagerHint)) return false;
  const Qt::WindowType tipo = ventana.windowType();
  return tipo != Qt::Popup && tipo != Qt::ToolTip;
}

}  // namespace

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

void PrimeraPintura::AntesDeVerOtra(std::function<void()> tarea) {
  if (pintada_) {
    tarea();
    return;
  }
  antesDeVer_.push_back(std::move(tarea));
}

bool PrimeraPintura::eventFilter(QObject* objeto, QEvent* evento) {
  if (!objeto->isWidgetType()) return false;
  if (evento->type() == QEvent::Paint && objeto == principal_) {
    // Diferido: la pintura que empieza se manda al servidor antes de que el bucle atienda esto.
    if (!pedida_) QMetaObject::invokeMethod(this, &PrimeraPintura::Hacer, Qt::QueuedConnection);
    pedida_ = true;
  } else if (evento->type() == QEvent::Show && objeto != principal_ && VeLaElGestor(*static_cast<QWidget*>(objeto))) {
    HacerAntesDeVer();
  }
  return false;
}

void PrimeraPintura::HacerAntesDeVer() {
  // Se sacan antes de hacerlas: una tarea puede mostrar otra ventana.
  const auto tareas = std::exchange(antesDeVer_, {});
  for (const auto& tarea : tareas) tarea();
}

void PrimeraPintura::Hacer() {
  pintada_ = true;
  escuchando_ = false;
  qApp->removeEventFilter(this);
  HacerAntesDeVer();
  const auto tareas = std::exchange(despues_, {});
  for (const auto& tarea : tareas) tarea();
}
