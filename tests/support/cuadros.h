// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Vigila los cuadros modales mientras el código a prueba espera en uno, anota lo que vería una
// persona en cada uno y contesta los que se le indicaron. Un cuadro abierto demasiado tiempo se
// cierra, así una prueba que falla termina en vez de quedarse colgada.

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

// Fallas legibles para los textos de Qt.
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
  bool abandonado = false;  // nadie lo contestó a tiempo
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

  // Qué hacer con cada cuadro, por su objectName; los que no tienen respuesta solo se anotan.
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
