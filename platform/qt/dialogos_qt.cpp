// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogos_qt.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QMessageBox>

QWidget* DialogosQt::Padre() const {
  if (elegir_) {
    if (QWidget* elegido = elegir_()) return elegido;
  }
  return padre_;
}

std::optional<std::string> DialogosQt::PedirTexto(const std::string& pregunta, const std::string& titulo,
                                                  const std::string& predeterminado) {
  QInputDialog cuadro(Padre());
  cuadro.setObjectName(QStringLiteral("PedirTexto"));
  cuadro.setInputMode(QInputDialog::TextInput);
  cuadro.setWindowTitle(QString::fromStdString(titulo));
  cuadro.setLabelText(QString::fromStdString(pregunta));
  cuadro.setTextValue(QString::fromStdString(predeterminado));
  cuadro.setOkButtonText(QStringLiteral("Aceptar"));
  cuadro.setCancelButtonText(QStringLiteral("Cancelar"));
  if (Ejecutar(cuadro) != QDialog::Accepted) return std::nullopt;
  return cuadro.textValue().toStdString();
}

void DialogosQt::MostrarMensaje(const std::string& texto, Botones botones, Icono icono, const std::string& titulo) {
  QMessageBox::StandardButtons estandar = QMessageBox::Ok;
  switch (botones) {
    case Botones::Aceptar: estandar = QMessageBox::Ok; break;
  }
  QMessageBox cuadro(icono == Icono::Exclamacion ? QMessageBox::Warning : QMessageBox::NoIcon,
                     QString::fromStdString(titulo), QString::fromStdString(texto), estandar, Padre());
  cuadro.setObjectName(QStringLiteral("MostrarMensaje"));
  if (QAbstractButton* aceptar = cuadro.button(QMessageBox::Ok)) aceptar->setText(QStringLiteral("Aceptar"));
  Ejecutar(cuadro);
}

int DialogosQt::Ejecutar(QDialog& cuadro) {
  abiertos_.emplace_back(&cuadro);
  const int resultado = cuadro.exec();
  abiertos_.pop_back();
  return resultado;
}

void DialogosQt::Abandonar() {
  // Copia: rechazar uno no debe cambiar la lista mientras se la recorre.
  const std::vector<QPointer<QDialog>> abiertos = abiertos_;
  for (const QPointer<QDialog>& cuadro : abiertos) {
    if (cuadro) cuadro->reject();
  }
}
