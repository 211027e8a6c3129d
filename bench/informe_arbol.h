// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// La traducción directa de la lista del informe, para comparar: un QTreeWidget con un elemento por
// fila y sus cuatro textos armados de antemano. Por lo demás hace lo mismo que frmInformes.

#include <QWidget>

#include <string>

class QLineEdit;
class QTreeWidget;
struct Puertos;

class frmInformesArbol final : public QWidget {
 public:
  frmInformesArbol(Puertos& puertos, std::string rutaRegistro, QWidget* parent = nullptr);

  void Abrir();

  QTreeWidget* Lista() const { return lvInforme; }
  QLineEdit* Total() const { return txtGastoTotal; }

 private:
  Puertos& puertos_;
  std::string rutaRegistro_;
  QTreeWidget* lvInforme;
  QLineEdit* txtGastoDiario;
  QLineEdit* txtGastoSemanal;
  QLineEdit* txtGastoMensual;
  QLineEdit* txtGastoTotal;
};
