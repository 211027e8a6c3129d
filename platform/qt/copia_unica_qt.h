// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDeadlineTimer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <string>

#include "puertos.h"

class OyenteLocal;

// Una sola copia por carpeta de datos, igual en Linux y en Windows: un candado (QLockFile) en la
// carpeta, que el sistema da por libre si su dueño murió, y un enchufe local (OyenteLocal) con un
// nombre sacado de la carpeta, por el que una copia nueva le pide a la primera que se muestre.
class CopiaUnicaQt final : public QObject, public CopiaUnica {
  Q_OBJECT

 public:
  struct Plazos {
    std::chrono::milliseconds respuesta{2000};  // lo más que espera una copia nueva
    std::chrono::milliseconds reintento{50};    // entre dos intentos, mientras la primera arranca
    std::chrono::milliseconds callado{5000};    // lo que la primera atiende a quien no pide nada
  };

  explicit CopiaUnicaQt(QObject* parent = nullptr);
  explicit CopiaUnicaQt(const Plazos& plazos, QObject* parent = nullptr);
  ~CopiaUnicaQt() override;

  Resultado Ocupar(const std::string& directorio) override;

  // El nombre del enchufe de una carpeta: el mismo para cualquier forma de escribir su ruta.
  static QString NombreDelEnchufe(const QString& directorio);
  // El candado que quedó tomado, o vacío.
  QString Candado() const;

 signals:
  // Otra copia arrancó con la misma carpeta: que se vea la ventana.
  void MostrarPedido();

 private:
  bool TomarCandado(const QString& carpeta);
  // true si la primera contestó que mostró su ventana.
  bool PedirQueSeMuestre(const QDeadlineTimer& plazo);
  void Escuchar();

  Plazos plazos_;
  QString nombre_;
  std::unique_ptr<QLockFile> candado_;
  OyenteLocal* oyente_ = nullptr;
};
