// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Watches for modal dialogs while the code under test blocks in one, records what a person would
// see in each, and answers the ones it has been told to. A dialog left open too long is closed,
// so a failing test ends instead of hanging.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <map>
#include <ostream>
#include <vector>

// Readable failures for Qt's strings.
inline void PrintTo(const QString& texto, std::ostream* salida) { *salida << "«" << texto.toStdString() << "»"; }
inline void PrintTo(const QStringList& lista, std::ostream* salida) {
  *salida << "[" << lista.join(QStringLiteral(", ")).toStdString() << "]";
}

struct CuadroVisto {
  QString nombre;  // objectName
  QString titulo;
  QString texto;
  QStringList botones;
  QMessageBox::Icon icono = QMessageBox::NoIcon;
  Qt::WindowModality modalidad = Qt::NonModal;
  QWidget* padre = nullptr;
  bool abandonado = false;  // nobody answered it in time
};

inline QAbstractButton* BotonConTexto(QWidget* cuadro, const QString& texto) {
  for (QAbstractButton* boton : cuadro->findChildren<QAbstractButton*>()) {
    if (boton->isVisible() && boton->text() == texto) return boton;
  }
  return nullptr;
}

class VigiaDeCuadros {
 public:
  using Respuesta = std::function<void(QWidget*)>;

  explicit VigiaDeCuadros(int abandonarTrasMs = 10000) : abandonarTrasMs_(abandonarTrasMs) {
    reloj_.setInterval(10);
    QObject::connect(&reloj_, &QTimer::timeout, [this] { Mirar(); });
    reloj_.start();
  }

  // What to do with each dialog, by objectName; dialogs without an answer are only recorded.
  void Responder(const QString& nombre, Respuesta respuesta) { respuestas_[nombre] = std::move(respuesta); }
  const std::vector<CuadroVisto>& vistos() const { return vistos_; }

 private:
  void Mirar() {
    QWidget* cuadro = QApplication::activeModalWidget();
    if (!cuadro || !cuadro->isVisible()) {
      actual_ = nullptr;
      return;
    }
    if (cuadro == actual_) {
      if (desde_.elapsed() > abandonarTrasMs_) {
        vistos_.back().abandonado = true;
        if (auto* dialogo = qobject_cast<QDialog*>(cuadro)) dialogo->reject();
        actual_ = nullptr;
      }
      return;
    }
    actual_ = cuadro;
    desde_.start();
    vistos_.push_back(Describir(cuadro));
    const auto respuesta = respuestas_.find(cuadro->objectName());
    if (respuesta != respuestas_.end()) respuesta->second(cuadro);
  }

  static CuadroVisto Describir(QWidget* cuadro) {
    CuadroVisto visto;
    visto.nombre = cuadro->objectName();
    visto.titulo = cuadro->windowTitle();
    visto.modalidad = cuadro->windowModality();
    visto.padre = cuadro->parentWidget();
    if (auto* mensaje = qobject_cast<QMessageBox*>(cuadro)) {
      visto.texto = mensaje->text();
      visto.icono = mensaje->icon();
    } else if (auto* progreso = qobject_cast<QProgressDialog*>(cuadro)) {
      visto.texto = progreso->labelText();
    } else if (auto* entrada = qobject_cast<QInputDialog*>(cuadro)) {
      visto.texto = entrada->labelText();
    }
    for (QAbstractButton* boton : cuadro->findChildren<QAbstractButton*>()) {
      if (boton->isVisible()) visto.botones << boton->text();
    }
    visto.botones.sort();
    return visto;
  }

  QTimer reloj_;
  QPointer<QWidget> actual_;
  QElapsedTimer desde_;
  int abandonarTrasMs_;
  std::map<QString, Respuesta> respuestas_;
  std::vector<CuadroVisto> vistos_;
};
