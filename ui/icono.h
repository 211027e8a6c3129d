// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

// El dibujo del programa, el de sus ventanas y el del menú del escritorio.
QIcon IconoDelPrograma();

// Pone el dibujo del programa en todas sus ventanas sin demorar la primera pintura de la principal:
// decodificar sus cuatro tamaños y mandarlos al servidor de ventanas se hace enseguida después de ella.
// Si antes aparece otra ventana (una pregunta del arranque, un aviso), se pone en ese momento, antes
// de que se vea.
class IconoTrasLaPrimeraPintura final : public QObject {
 public:
  IconoTrasLaPrimeraPintura();
  ~IconoTrasLaPrimeraPintura() override;
  // La ventana cuya primera pintura se espera.
  void Esperar(QWidget& principal);
  bool Puesto() const { return puesto_; }

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  void Poner();

  QPointer<QWidget> principal_;
  bool puesto_ = false;
  bool pedido_ = false;
};

// El del área de notificación: el mismo dibujo con una luz encendida (conectado) o apagada.
QIcon IconoDeLaBandeja(bool conectado);

// Una imagen de los recursos en el formato dicho. Sin el formato, Qt carga uno por uno sus
// complementos de imágenes para preguntarles si la leen, aunque sea un PNG que lee él mismo.
QImage LeerImagen(const QString& ruta, const char* formato);
