// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "grafico.h"
#include "registro.h"

class QLabel;
class QTabWidget;
class QTableWidget;
class VistaDeBarras;
struct Puertos;

// Los gastos de los últimos meses y días en barras, y las mismas cifras en tablas para quien no ve
// el gráfico. Lee activity.log cada vez que se abre, como el informe.
class frmGrafico final : public QWidget {
  Q_OBJECT

 public:
  frmGrafico(Puertos& puertos, std::string rutaRegistro, QWidget* parent = nullptr);

  // La carga y la aparición; lo que haya que decir de la lectura, después de mostrarse.
  void Abrir();

  const GraficoGastos& Barras() const { return grafico_; }

 private:
  void Cargar();
  // Un gráfico de barras con su tabla, una fila por barra.
  void Llenar(VistaDeBarras* vista, QTableWidget* tabla, const std::vector<BarraGasto>& barras, bool porMes);

  Puertos& puertos_;
  std::string rutaRegistro_;
  LecturaRegistros lectura_;  // sin los registros: solo hacen falta sus sumas
  bool hayFilas_ = false;
  GraficoGastos grafico_;

  QTabWidget* pestanas_;
  QLabel* renglon_;
  VistaDeBarras* graficoMeses_;
  VistaDeBarras* graficoDias_;
  QTableWidget* tablaMeses_;
  QTableWidget* tablaDias_;
};
