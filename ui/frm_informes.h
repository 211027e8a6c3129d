// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include <span>
#include <string>
#include <vector>

#include "lectura_en_dos.h"
#include "registro.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class Regional;
struct Puertos;

// Las conexiones del registro como filas de lvInforme. Los textos se arman al pedirlos, así que
// solo cuestan las filas que se ven: un registro de un millón de conexiones abre enseguida.
class ModeloInforme final : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Las filas son las de `primeras` y a continuación las de `siguientes`, tal como se leyeron.
  ModeloInforme(const Regional& regional, std::vector<RegistroSesion> primeras,
                std::vector<RegistroSesion> siguientes = {}, QObject* parent = nullptr);
  // Mientras se leen los registros: `filas` filas, de las que solo se conoce la primera. Basta para
  // que la lista se ordene (de las demás solo pide índices), pero no para mostrarse.
  ModeloInforme(const Regional& regional, std::size_t filas, const RegistroSesion& primera, QObject* parent = nullptr);

  // Las filas leídas en lugar de las anticipadas. Si son tantas como aquellas y empiezan por la misma,
  // el orden de la lista vale tal cual y devuelve true; si no, el modelo se reinicia y la lista se
  // ordena de nuevo.
  bool Poner(std::vector<RegistroSesion> primeras, std::vector<RegistroSesion> siguientes);

  std::span<const RegistroSesion> Primeras() const { return primeras_; }
  std::span<const RegistroSesion> Siguientes() const { return siguientes_; }

  int rowCount(const QModelIndex& padre = {}) const override;
  int columnCount(const QModelIndex& padre = {}) const override;
  // La lista pide index() y flags() de cada fila al abrirse: sin las llamadas virtuales a
  // rowCount() y columnCount() con que las valida Qt, un millón de filas se ordenan antes.
  QModelIndex index(int fila, int columna, const QModelIndex& padre = {}) const override;
  Qt::ItemFlags flags(const QModelIndex& indice) const override;
  QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;
  QVariant headerData(int seccion, Qt::Orientation orientacion, int rol = Qt::DisplayRole) const override;

 private:
  const RegistroSesion& Fila(std::size_t fila) const {
    return fila < primeras_.size() ? primeras_[fila] : siguientes_[fila - primeras_.size()];
  }

  const Regional& regional_;
  std::vector<RegistroSesion> primeras_;
  std::vector<RegistroSesion> siguientes_;
  std::size_t filas_;
};

// La ventana del informe: lee activity.log cada vez que se abre y queda fija hasta cerrarla.
class frmInformes final : public QWidget {
  Q_OBJECT

 public:
  frmInformes(Puertos& puertos, std::string rutaRegistro, QWidget* parent = nullptr);

  // La carga y la aparición; si el registro faltaba o tenía líneas ilegibles, lo dice después de mostrarse.
  void Abrir();

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;
  void showEvent(QShowEvent* evento) override;

 private:
  void Cargar();
  // Los anchos de las columnas, sin pasarse del ancho visible de la lista.
  void AjustarColumnas();

  Puertos& puertos_;
  std::string rutaRegistro_;
  LecturaRegistros lectura_;  // sin los registros, que pasan al modelo
  bool hayFilas_ = false;

  QTreeView* lvInforme;
  QLabel* lblGastoDiario;
  QLineEdit* txtGastoDiario;
  QLabel* lblGastoSemanal;
  QLineEdit* txtGastoSemanal;
  QLabel* lblGastoMensual;
  QLineEdit* txtGastoMensual;
  QLabel* Label1;
  QLineEdit* txtGastoTotal;
  QPushButton* cmdCerrar;
};
