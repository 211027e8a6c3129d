// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogos_qt.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Runs modal Qt dialogs for the Dialogos interface and turns their outcome into plain values. Each
// question builds its dialog on the stack over the window Padre() picks, then goes through
// Ejecutar, which keeps it in abiertos_ while its nested event loop runs. Abandonar, reached from
// inside that loop, rejects whatever is listed there, so the pending calls return as if the user
// had cancelled.
QWidget* DialogosQt::Padre() const {
  if (elegir_) {
    if (QWidget* elegido = elegir_()) return elegido;
  }
  // Held in a QPointer: if the window was destroyed meanwhile this is null, and the dialog opens
  // without a parent.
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
  // Cancelling gives nullopt, while accepting an empty field gives an empty string, so the caller
  // can tell them apart.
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
  // Only the label changes; the button keeps its standard code and role.
  if (QAbstractButton* aceptar = cuadro.button(QMessageBox::Ok)) aceptar->setText(QStringLiteral("Aceptar"));
  Ejecutar(cuadro);
}

bool DialogosQt::Preguntar(const std::string& texto, const std::string& titulo) {
  QMessageBox cuadro(QMessageBox::Question, QString::fromStdString(titulo), QString::fromStdString(texto),
                     QMessageBox::Yes | QMessageBox::No, Padre());
  cuadro.setObjectName(QStringLiteral("Preguntar"));
  cuadro.button(QMessageBox::Yes)->setText(QStringLiteral("Sí"));
  cuadro.button(QMessageBox::No)->setText(QStringLiteral("No"));
  // Lo que no gasta es lo que pasa con Enter o Escape.
  cuadro.setDefaultButton(QMessageBox::No);
  cuadro.setEscapeButton(QMessageBox::No);
  // A reject() from Abandonar ends exec() with 0, which is not Yes either, so an interrupted
  // question counts as a no.
  return Ejecutar(cuadro) == QMessageBox::Yes;
}

std::optional<std::string> DialogosQt::EditarTexto(const std::string& titulo, const std::string& explicacion,
                                                   const std::string& texto) {
  QDialog cuadro(Padre());
  cuadro.setObjectName(QStringLiteral("EditarTexto"));
  cuadro.setWindowTitle(QString::fromStdString(titulo));
  auto* disposicion = new QVBoxLayout(&cuadro);
  auto* rotulo = new QLabel(QString::fromStdString(explicacion), &cuadro);
  rotulo->setWordWrap(true);
  // Plain text, so a "<" in the explanation is shown and not taken as markup.
  rotulo->setTextFormat(Qt::PlainText);
  disposicion->addWidget(rotulo);
  auto* editor = new QPlainTextEdit(&cuadro);
  editor->setObjectName(QStringLiteral("texto"));
  editor->setAccessibleName(QString::fromStdString(titulo));
  editor->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Tab moves on to the buttons instead of writing a tab into the text.
  editor->setTabChangesFocus(true);
  // Letra fija: las horas y los días quedan en columna, como en el archivo.
  editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  editor->setPlainText(QString::fromStdString(texto));
  const QFontMetrics medidas(editor->font());
  // Room for 64 characters by 12 lines, following the font: with an "x" 8 pixels wide and lines of
  // 16, at least 512 by 192.
  editor->setMinimumSize(medidas.horizontalAdvance(QLatin1Char('x')) * 64, medidas.lineSpacing() * 12);
  rotulo->setBuddy(editor);
  disposicion->addWidget(editor);
  auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &cuadro);
  botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
  botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
  QObject::connect(botones, &QDialogButtonBox::accepted, &cuadro, &QDialog::accept);
  QObject::connect(botones, &QDialogButtonBox::rejected, &cuadro, &QDialog::reject);
  disposicion->addWidget(botones);
  editor->setFocus();
  editor->moveCursor(QTextCursor::End);
  if (Ejecutar(cuadro) != QDialog::Accepted) return std::nullopt;
  std::string escrito = editor->toPlainText().toStdString();
  // Accepted text ends in a newline unless it is empty: "a" becomes "a\n", "a\n" stays as it is,
  // and "" stays "".
  if (!escrito.empty() && escrito.back() != '\n') escrito.push_back('\n');
  return escrito;
}

int DialogosQt::Ejecutar(QDialog& cuadro) {
  // A dialog can open while another is running. The inner exec() returns first, so the list works
  // as a stack and pop_back removes this same dialog.
  abiertos_.emplace_back(&cuadro);
  const int resultado = cuadro.exec();
  abiertos_.pop_back();
  return resultado;
}

void DialogosQt::Abandonar() {
  // Copia: rechazar uno no debe cambiar la lista mientras se la recorre.
  const std::vector<QPointer<QDialog>> abiertos = abiertos_;
  for (const QPointer<QDialog>& cuadro : abiertos) {
    // The QPointer is null if the dialog has been destroyed since the copy was made.
    if (cuadro) cuadro->reject();
  }
}
