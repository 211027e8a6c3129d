// SPDX-License-Identifier: GPL-3.0-or-later
#include "icono.h"

#include <QApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QResource>
#include <QStyle>
#include <QStyleOption>

#include <utility>

namespace {

// Los píxeles de cada dibujo, hechos de su PNG al compilar como los guarda QPixmap (ARGB32
// premultiplicado, palabras de 32 bits en little-endian): se leen en su lugar, sin decodificar nada.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "los píxeles de los íconos se guardan en little-endian");

QPixmap LeerPixeles(const QString& ruta, const QSize& lado) {
  const QResource recurso(ruta);
  const qint64 largo = qint64(lado.width()) * lado.height() * 4;
  if (!recurso.isValid() || recurso.compressionAlgorithm() != QResource::NoCompression || recurso.size() != largo) {
    return {};
  }
  const uchar* datos = recurso.data();
  QImage imagen(datos, lado.width(), lado.height(), static_cast<qsizetype>(lado.width()) * 4,
                QImage::Format_ARGB32_Premultiplied);
  // QImage lee palabras enteras: si el recurso no quedó alineado, una copia que sí lo esté.
  if (reinterpret_cast<quintptr>(datos) % alignof(quint32) != 0) imagen = imagen.copy();
  return QPixmap::fromImage(imagen);
}

// Los mismos dibujos que daría QIcon con addFile, elegidos y escalados igual, pero sin pasar por
// QPixmapCache: cada imagen que entra allí arma un reloj de 30 s que despierta al programa quieto.
class IconoSinCache final : public QIconEngine {
 public:
  struct Medida {
    QString ruta;
    QSize lado;
    QPixmap dibujo;  // se lee la primera vez que se lo pide
  };

  explicit IconoSinCache(QList<Medida> medidas) : medidas_(std::move(medidas)) {}

  QIconEngine* clone() const override { return new IconoSinCache(*this); }
  QString key() const override { return QStringLiteral("CronotasaIconoSinCache"); }
  bool isNull() override { return medidas_.isEmpty(); }

  QList<QSize> availableSizes(QIcon::Mode modo, QIcon::State estado) override {
    QList<QSize> lados;
    if (modo != QIcon::Normal || estado != QIcon::Off) return lados;
    for (const Medida& medida : medidas_) lados << medida.lado;
    return lados;
  }

  QSize actualSize(const QSize& pedido, QIcon::Mode, QIcon::State) override {
    const Medida* medida = Elegir(pedido);
    if (!medida) return {};
    return Ajustado(medida->lado, pedido);
  }

  QPixmap pixmap(const QSize& pedido, QIcon::Mode modo, QIcon::State estado) override {
    return scaledPixmap(pedido, modo, estado, 1.0);
  }

  QPixmap scaledPixmap(const QSize& pedido, QIcon::Mode modo, QIcon::State, qreal) override {
    Medida* medida = Elegir(pedido);
    if (!medida) return {};
    if (medida->dibujo.isNull()) medida->dibujo = LeerPixeles(medida->ruta, medida->lado);
    QPixmap dibujo = medida->dibujo;
    const QSize lado = Ajustado(dibujo.size(), pedido);
    if (dibujo.size() != lado) dibujo = dibujo.scaled(lado, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Como QIcon: los otros modos salen del normal a través del estilo.
    if (modo != QIcon::Normal) {
      QStyleOption opcion(0);
      opcion.palette = QGuiApplication::palette();
      const QPixmap generado = QApplication::style()->generatedIconPixmap(modo, dibujo, &opcion);
      if (!generado.isNull()) dibujo = generado;
    }
    return dibujo;
  }

  void paint(QPainter* pintor, const QRect& lugar, QIcon::Mode modo, QIcon::State estado) override {
    const QPaintDevice* dispositivo = pintor->device();
    const qreal escala = dispositivo ? dispositivo->devicePixelRatio() : qApp->devicePixelRatio();
    pintor->drawPixmap(lugar, scaledPixmap(lugar.size() * escala, modo, estado, escala));
  }

 private:
  // El más chico que alcanza el pedido; si ninguno alcanza, el más grande (la regla de QIcon, con
  // el empate para el último agregado).
  Medida* Elegir(const QSize& pedido) {
    const auto area = [](const QSize& s) { return s.width() * s.height(); };
    Medida* elegida = nullptr;
    for (Medida& medida : medidas_) {
      if (!elegida) {
        elegida = &medida;
        continue;
      }
      const int a = area(medida.lado);
      const int b = area(elegida->lado);
      const int gana = std::min(a, b) >= area(pedido) ? std::min(a, b) : std::max(a, b);
      if (gana == a) elegida = &medida;
    }
    return elegida;
  }

  // Si no cabe, se achica conservando la proporción; nunca se agranda.
  static QSize Ajustado(QSize lado, const QSize& pedido) {
    if (!lado.isNull() && (lado.width() > pedido.width() || lado.height() > pedido.height())) {
      lado.scale(pedido, Qt::KeepAspectRatio);
    }
    return lado;
  }

  QList<Medida> medidas_;
};

QIcon IconoDeArchivos(const QString& patron, std::initializer_list<int> lados) {
  QList<IconoSinCache::Medida> medidas;
  for (const int lado : lados) medidas.append({patron.arg(lado), QSize(lado, lado), QPixmap()});
  return QIcon(new IconoSinCache(std::move(medidas)));
}

}  // namespace

QImage LeerImagen(const QString& ruta, const char* formato) {
  QImageReader lector(ruta, formato);
  lector.setAutoDetectImageFormat(false);
  return lector.read();
}

QIcon IconoDelPrograma() {
  return IconoDeArchivos(QStringLiteral(":/iconos/cronotasa-%1.argb32pm"), {16, 32, 48, 256});
}

QIcon IconoDeLaBandeja(bool conectado) {
  return IconoDeArchivos(conectado ? QStringLiteral(":/iconos/cronotasa-conectado-%1.argb32pm")
                                   : QStringLiteral(":/iconos/cronotasa-desconectado-%1.argb32pm"),
                         {16, 24, 32, 48});
}
