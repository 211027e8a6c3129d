// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <vector>

class QEvent;
class QLabel;
class QWidget;

// Las etiquetas de una ventana que actúan como comandos: se pulsan con un clic (se aprieta y se
// suelta sobre la misma), con Espacio o Enter cuando tienen el foco, o desde un lector de pantalla,
// que las ve como botones. La marca del foco se dibuja solo desde que se usa el teclado.
class Comandos final : public QObject {
  Q_OBJECT

 public:
  // Mira el ratón y el teclado de toda `ventana`: apretar el ratón en ella borra la marca del foco.
  explicit Comandos(QWidget& ventana);

  // `margenMarca` es la distancia de la marca del foco al borde de la etiqueta (más si tiene borde).
  void Agregar(QLabel* etiqueta, int margenMarca = 2);

  // La etiqueta de comando que es `objeto`, o nada.
  QLabel* Comando(const QObject* objeto) const;

 signals:
  // Un clic, una tecla o un lector de pantalla pulsó el comando; quien lo recibe decide si responde.
  void Pulsado(QLabel* comando);
  // Un comando pasó a responder o dejó de hacerlo.
  void HabilitacionCambiada();

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  struct Etiqueta {
    QLabel* etiqueta;
    int margenMarca;
  };

  // El teclado empezó a usarse (se dibuja la marca del foco) o lo dejó el ratón (se borra).
  void UsarTeclado(bool teclado);
  // La marca del foco sobre lo que la etiqueta acaba de dibujar.
  void DibujarMarcaDeFoco(const Etiqueta& comando);
  const Etiqueta* Buscar(const QObject* objeto) const;

  QWidget& ventana_;
  std::vector<Etiqueta> etiquetas_;
  QLabel* presionada_ = nullptr;
  bool teclado_ = false;
};
