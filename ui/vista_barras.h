// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChartView>
#include <QString>

#include <vector>

class QBarSet;
class QGraphicsSimpleTextItem;
class QValueAxis;

// Lo que se dibuja y se dice de una barra.
struct BarraVisible {
  double valor = 0;  // el alto, en pesos
  QString periodo;   // «domingo, 29 de noviembre de 2026»
  QString gasto;     // «$ 3,52, 3 conexiones»
  QString arriba;    // bajo la barra: «29»
  QString abajo;     // bajo eso, donde empieza un mes: «nov 2026»
};

// Un gráfico de barras que se lee sin ratón y sin verlo: sobre cada columna, su detalle mientras el
// puntero está en ella; con el foco, las flechas van de una barra a otra; un lector de pantalla lo ve
// como una lista con un elemento por barra. Bajo las barras, sus nombres derechos, tantos como quepan.
class VistaDeBarras final : public QChartView {
  Q_OBJECT

 public:
  explicit VistaDeBarras(const QString& titulo, QWidget* parent = nullptr);

  // Reemplaza lo que se mostraba; `importes` es el eje vertical, que pasa a ser del gráfico.
  void Mostrar(std::vector<BarraVisible> barras, QValueAxis* importes, const QString& descripcion);

  int Cantidad() const { return static_cast<int>(barras_.size()); }
  const BarraVisible& Barra(int indice) const { return barras_[static_cast<std::size_t>(indice)]; }
  // «domingo, 29 de noviembre de 2026: $ 3,52, 3 conexiones»: como la nombra un lector.
  QString Nombre(int indice) const;
  // La columna de la barra, en coordenadas del área visible.
  QRect Columna(int indice) const;
  // La barra elegida con el teclado, o -1.
  int Elegida() const { return elegida_; }
  void Elegir(int indice);
  // Los nombres que se ven bajo las barras (los de cada una, después los de los meses o años), con
  // su lugar en el área visible.
  struct EtiquetaALaVista {
    QString texto;
    QRectF lugar;
  };
  std::vector<EtiquetaALaVista> EtiquetasALaVista() const;

 protected:
  bool viewportEvent(QEvent* evento) override;
  void keyPressEvent(QKeyEvent* evento) override;
  void focusInEvent(QFocusEvent* evento) override;
  void focusOutEvent(QFocusEvent* evento) override;
  void drawForeground(QPainter* pintor, const QRectF& lugar) override;

 private:
  int BarraEn(const QPoint& punto) const;
  void MostrarDetalle(int indice, const QPoint& dondeGlobal);
  void ColocarEtiquetas();

  std::vector<BarraVisible> barras_;
  QBarSet* valores_ = nullptr;
  std::vector<QGraphicsSimpleTextItem*> arriba_;
  std::vector<QGraphicsSimpleTextItem*> abajo_;
  int bajoElPuntero_ = -1;
  int elegida_ = -1;
};
