// SPDX-License-Identifier: GPL-3.0-or-later
#include "comando.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "apariencia.h"

namespace {

const QColor kBlanco = ColorBgr(0x00FFFFFF);

// En cada etiqueta de comando, los Comandos que la atienden: para los lectores de pantalla es un botón.
constexpr char kComandos[] = "cronotasaComandos";

Comandos* ComandosDe(const QObject* objeto) {
  return objeto ? qobject_cast<Comandos*>(objeto->property(kComandos).value<QObject*>()) : nullptr;
}

// Una etiqueta de comando como la ve un lector de pantalla: un botón con su texto por nombre, que
// responde o no como la etiqueta y que se pulsa como ella. La etiqueta sigue dibujándose igual.
class ComandoAccesible final : public QAccessibleWidget {
 public:
  explicit ComandoAccesible(QLabel* etiqueta) : QAccessibleWidget(etiqueta, QAccessible::PushButton) {}

  QString text(QAccessible::Text tipo) const override {
    if (tipo == QAccessible::Name && widget()->accessibleName().isEmpty()) return Etiqueta()->text();
    return QAccessibleWidget::text(tipo);
  }

  QStringList actionNames() const override {
    QStringList nombres = QAccessibleWidget::actionNames();
    if (widget()->isEnabled()) nombres.prepend(pressAction());
    return nombres;
  }

  void doAction(const QString& accion) override {
    if (accion != pressAction()) {
      QAccessibleWidget::doAction(accion);
      return;
    }
    // Después de responder: un comando puede abrir un cuadro modal, y el lector espera la respuesta.
    QPointer<QLabel> etiqueta = Etiqueta();
    QTimer::singleShot(0, etiqueta, [etiqueta] {
      if (Comandos* comandos = ComandosDe(etiqueta)) emit comandos->Pulsado(etiqueta);
    });
  }

  QStringList keyBindingsForAction(const QString& accion) const override {
    if (accion == pressAction()) return {QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(accion);
  }

 private:
  QLabel* Etiqueta() const { return static_cast<QLabel*>(widget()); }
};

QAccessibleInterface* FabricaDeComandos(const QString& clase, QObject* objeto) {
  if (clase == QLatin1String("QLabel") && ComandosDe(objeto)) return new ComandoAccesible(static_cast<QLabel*>(objeto));
  return nullptr;
}

}  // namespace

Comandos::Comandos(QWidget& ventana) : QObject(&ventana), ventana_(ventana) {
  static const bool instalada = (QAccessible::installFactory(FabricaDeComandos), true);
  static_cast<void>(instalada);
  // Un filtro de toda la aplicación: ve el ratón y el teclado de cualquier widget de la ventana.
  qApp->installEventFilter(this);
}

void Comandos::Agregar(QLabel* etiqueta, int margenMarca) {
  etiquetas_.push_back({etiqueta, margenMarca});
  etiqueta->setProperty(kComandos, QVariant::fromValue(static_cast<QObject*>(this)));
  // Una QLabel que puede tener el foco se arma, al pulirse, un documento de texto por donde dibujarse,
  // y seis cuestan milisegundos al arrancar; pulida antes de poder tener el foco, se dibuja por el
  // camino del texto simple, con los mismos píxeles.
  etiqueta->ensurePolished();
  etiqueta->setFocusPolicy(Qt::TabFocus);
  // El menú del clic derecho es el de la ventana, no el de copiar texto.
  etiqueta->setContextMenuPolicy(Qt::NoContextMenu);
  // La marca se pone después de crear la etiqueta, y Qt ya le armó entonces la interfaz de un texto:
  // se la descarta para que la próxima consulta la presente como botón.
  QAccessibleInterface* previa = QAccessible::queryAccessibleInterface(etiqueta);
  if (previa && previa->role() != QAccessible::PushButton) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(previa));
  }
}

const Comandos::Etiqueta* Comandos::Buscar(const QObject* objeto) const {
  for (const Etiqueta& comando : etiquetas_) {
    if (objeto == comando.etiqueta) return &comando;
  }
  return nullptr;
}

QLabel* Comandos::Comando(const QObject* objeto) const {
  const Etiqueta* comando = Buscar(objeto);
  return comando ? comando->etiqueta : nullptr;
}

bool Comandos::eventFilter(QObject* objeto, QEvent* evento) {
  switch (evento->type()) {
    case QEvent::MouseButtonPress: {
      if (auto* widget = qobject_cast<QWidget*>(objeto); widget && widget->window() == &ventana_) UsarTeclado(false);
      QLabel* etiqueta = Comando(objeto);
      if (etiqueta && static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton) {
        presionada_ = etiqueta;
        return true;
      }
      break;
    }
    case QEvent::MouseButtonRelease: {
      QLabel* etiqueta = Comando(objeto);
      const auto* raton = static_cast<QMouseEvent*>(evento);
      if (etiqueta && raton->button() == Qt::LeftButton) {
        // Como el clic de una etiqueta: se suelta el botón sobre la misma etiqueta donde se apretó.
        const bool clic = presionada_ == etiqueta && etiqueta->rect().contains(raton->position().toPoint());
        presionada_ = nullptr;
        if (clic) emit Pulsado(etiqueta);
        return true;
      }
      break;
    }
    case QEvent::KeyPress: {
      auto* widget = qobject_cast<QWidget*>(objeto);
      if (!widget || widget->window() != &ventana_) break;
      const auto* tecla = static_cast<QKeyEvent*>(evento);
      switch (tecla->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab: UsarTeclado(true); break;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
          // Enter del teclado numérico también; con Ctrl, Alt o Mayúsculas es otra cosa.
          if (QLabel* etiqueta = Comando(objeto); etiqueta && (tecla->modifiers() & ~Qt::KeypadModifier) == 0) {
            UsarTeclado(true);
            if (!tecla->isAutoRepeat()) emit Pulsado(etiqueta);
            return true;
          }
          break;
        default: break;
      }
      break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      if (QLabel* etiqueta = Comando(objeto)) etiqueta->update();
      break;
    case QEvent::Paint:
      if (const Etiqueta* comando = Buscar(objeto); comando && teclado_ && comando->etiqueta->hasFocus()) {
        // Primero la etiqueta tal cual, después la marca encima.
        objeto->event(evento);
        DibujarMarcaDeFoco(*comando);
        return true;
      }
      break;
    case QEvent::EnabledChange:
      if (Comando(objeto)) emit HabilitacionCambiada();
      break;
    default: break;
  }
  return QObject::eventFilter(objeto, evento);
}

void Comandos::UsarTeclado(bool teclado) {
  if (teclado == teclado_) return;
  teclado_ = teclado;
  if (QLabel* enfocada = Comando(ventana_.focusWidget())) enfocada->update();
}

void Comandos::DibujarMarcaDeFoco(const Etiqueta& comando) {
  // Punteada y blanca, dentro de la etiqueta (y de su borde, si tiene): se ve sobre el azul marino
  // y sobre el azul sin tapar el texto.
  QPainter pintor(comando.etiqueta);
  QPen punteado(kBlanco, 1);
  punteado.setDashPattern({1.0, 1.0});  // un píxel sí y uno no, como la marca de foco de Windows
  pintor.setPen(punteado);
  const int margen = comando.margenMarca;
  pintor.drawRect(comando.etiqueta->rect().adjusted(margen, margen, -margen - 1, -margen - 1));
}
