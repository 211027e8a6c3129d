// SPDX-License-Identifier: GPL-3.0-or-later
#include "frm_main.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include "apariencia.h"
#include "arranque.h"
#include "conexion.h"
#include "estado.h"
#include "frm_informes.h"
#include "puertos.h"
#include "tray.h"

namespace {

const QColor kFondoVentana = ColorBgr(0x0080C0FF);
const QColor kAmarilloClaro = ColorBgr(0x00C0FFFF);
const QColor kAzulMarino = ColorBgr(0x00800000);
const QColor kPervinca = ColorBgr(0x00FF8080);
const QColor kGris = ColorBgr(0x00808080);
const QColor kAzul = ColorBgr(0x00FF0000);
const QColor kBlanco = ColorBgr(0x00FFFFFF);
const QColor kNegro = ColorBgr(0x00000000);

// El puntero de los cuatro comandos: una mano monocroma de 32 × 32 que señala con la punta del índice.
const QCursor& CursorDeMano() {
  static const QCursor cursor(QBitmap(QStringLiteral(":/cursores/mano.xbm")),
                              QBitmap(QStringLiteral(":/cursores/mano_mascara.xbm")), 5, 0);
  return cursor;
}

QLabel* CrearEtiqueta(QWidget* ventana, const char* nombre, const QString& texto, const QRect& lugar,
                      const QColor& fondo, const QColor& letra, const QFont& fuente, Qt::Alignment alineacion) {
  auto* etiqueta = new QLabel(texto, ventana);
  etiqueta->setObjectName(QLatin1String(nombre));
  etiqueta->setGeometry(lugar);
  etiqueta->setAutoFillBackground(true);
  QPalette paleta = etiqueta->palette();
  // En todos los grupos: una etiqueta deshabilitada conserva sus colores.
  paleta.setColor(QPalette::Window, fondo);
  paleta.setColor(QPalette::WindowText, letra);
  etiqueta->setPalette(paleta);
  etiqueta->setFont(fuente);
  etiqueta->setAlignment(alineacion);
  etiqueta->setMargin(0);
  etiqueta->setIndent(0);
  etiqueta->setTextFormat(Qt::PlainText);
  return etiqueta;
}

// Activo: subrayado y pervinca; inactivo: sin subrayar y gris.
void AplicarApariencia(QLabel* comando, bool activo) {
  QFont fuente = comando->font();
  fuente.setUnderline(activo);
  comando->setFont(fuente);
  QPalette paleta = comando->palette();
  paleta.setColor(QPalette::WindowText, activo ? kPervinca : kGris);
  comando->setPalette(paleta);
}

}  // namespace

frmMain::frmMain(EstadoSesion& estado, QWidget* parent) : QWidget(parent), estado_(estado) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Cronotasa"));
  setFixedSize(Px(4680), Px(3435));
  setAutoFillBackground(true);
  QPalette paleta = palette();
  paleta.setColor(QPalette::Window, kFondoVentana);
  setPalette(paleta);
  setFont(FuenteSansSerif(8));

  const auto izquierda = Qt::AlignLeft | Qt::AlignTop;
  const auto centrado = Qt::AlignHCenter | Qt::AlignTop;
  const QFont normal = FuenteSansSerif(8);
  lblTiempo = CrearEtiqueta(this, "lblTiempo", QStringLiteral("Conectado durante:"), RectTwips(120, 1200, 4335, 255),
                            kAmarilloClaro, kNegro, normal, izquierda);
  lblGasto = CrearEtiqueta(this, "lblGasto", QStringLiteral("Gastado hasta el momento:"),
                           RectTwips(120, 1680, 4335, 255), kAmarilloClaro, kNegro, normal, izquierda);
  lblConectar = CrearEtiqueta(this, "lblConectar", QStringLiteral("Conectar"), RectTwips(240, 600, 1215, 375),
                              kAzulMarino, kPervinca, FuenteSansSerif(12, true, true), centrado);
  // Al arrancar no hay apariencia aplicada: "Cortar" se ve desconectado pero responde.
  lblCortar = CrearEtiqueta(this, "lblCortar", QStringLiteral("Cortar"), RectTwips(1560, 600, 1215, 375), kAzulMarino,
                            kGris, FuenteSansSerif(12, true, false), centrado);
  lblInforme = CrearEtiqueta(this, "lblInforme", QStringLiteral("Informe"), RectTwips(120, 2160, 4455, 495),
                             kAzulMarino, kPervinca, FuenteSansSerif(13.5, true, true), centrado);
  lblCerrar = CrearEtiqueta(this, "lblCerrar", QStringLiteral("Cerrar"), RectTwips(120, 2760, 4455, 495), kAzulMarino,
                            kPervinca, FuenteSansSerif(13.5, true, true), centrado);
  lblControlMin = CrearEtiqueta(this, "lblControlMin", QStringLiteral("_"), RectTwips(3960, 0, 375, 375), kAzul,
                                kBlanco, FuenteSansSerif(9.75, true), centrado);
  lblControlCerrar = CrearEtiqueta(this, "lblControlCerrar", QStringLiteral("X"), RectTwips(4320, 0, 375, 375), kAzul,
                                   kBlanco, FuenteSansSerif(9.75, true), centrado);
  // El borde de una línea solo se dibuja con una hoja de estilo, y entonces ella manda también en los colores.
  for (QLabel* conBorde : {lblControlMin, lblControlCerrar}) {
    conBorde->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; background-color: %2; color: %3; }")
                                .arg(kNegro.name(), kAzul.name(), kBlanco.name()));
  }
  for (QLabel* comando : {lblConectar, lblCortar, lblInforme, lblCerrar}) comando->setCursor(CursorDeMano());

  tmrTiempo = new QTimer(this);
  tmrTiempo->setObjectName(QStringLiteral("tmrTiempo"));
  connect(tmrTiempo, &QTimer::timeout, this, [this] {
    if (puertos_) PulsoMedidor(estado_, *this, *puertos_);
  });

  Tray1 = new Tray(this);
  Tray1->setObjectName(QStringLiteral("Tray1"));
  connect(Tray1, &Tray::Restaurar, this, [this](int) { Mostrar(); });
  // Diferido: el cambio puede notarse dentro de un showEvent, donde no se cambian las banderas.
  connect(Tray1, &Tray::AreaDeNotificacionCambiada, this, &frmMain::SeguirAreaDeNotificacion, Qt::QueuedConnection);

  // Sin área de notificación, ocultar dejaría el programa inalcanzable: queda en la barra de tareas.
  setWindowFlags(Qt::FramelessWindowHint | (Tray1->HayAreaDeNotificacion() ? Qt::Tool : Qt::Window));

  // Un filtro de toda la aplicación: ve los clics de las etiquetas y el aviso de salida, porque al
  // salir Qt cierra todas las ventanas y ese cierre no es un pedido del usuario.
  qApp->installEventFilter(this);
}

frmMain::~frmMain() { delete informe_; }

void frmMain::Usar(Puertos& puertos) { puertos_ = &puertos; }

void frmMain::Cargar(const Directorios& directorios) {
  if (puertos_) Arrancar(estado_, *this, *puertos_, directorios);
}

void frmMain::MostrarTiempo(const std::string& texto) { lblTiempo->setText(QString::fromStdString(texto)); }

void frmMain::MostrarGasto(const std::string& texto) { lblGasto->setText(QString::fromStdString(texto)); }

void frmMain::MostrarTooltip(const std::string& texto) { Tray1->FijarTooltip(QString::fromStdString(texto)); }

void frmMain::MostrarConectado() {
  AplicarApariencia(lblConectar, false);
  lblConectar->setEnabled(false);
  AplicarApariencia(lblCortar, true);
  lblCortar->setEnabled(true);
  lblTiempo->setCursor(Qt::BusyCursor);
}

void frmMain::MostrarDesconectado() {
  AplicarApariencia(lblConectar, true);
  lblConectar->setEnabled(!conectarAnulado_);
  AplicarApariencia(lblCortar, false);
  lblCortar->setEnabled(false);
  lblTiempo->unsetCursor();
}

void frmMain::DeshabilitarConectar() {
  conectarAnulado_ = true;
  lblConectar->setEnabled(false);
}

void frmMain::DeshabilitarInforme() { lblInforme->setEnabled(false); }

void frmMain::CentrarEnPantalla() { CentrarEnSuPantalla(*this); }

void frmMain::ColocarIcono() { Tray1->Iniciar(); }

void frmMain::Ocultar() {
  Tray1->Revisar();
  if (Tray1->HayAreaDeNotificacion()) {
    PonerEnBarraDeTareas(false);
    hide();
    oculta_ = true;
  } else {
    PonerEnBarraDeTareas(true);
    showMinimized();
  }
}

void frmMain::Mostrar() {
  oculta_ = false;
  if (isMinimized()) {
    showNormal();
  } else {
    show();
  }
  raise();
  activateWindow();
}

void frmMain::FinForzado() {
  if (!puertos_) return;
  CortarAlSalir(estado_, *this, *puertos_);
  puertos_->programa.Terminar();
}

bool frmMain::eventFilter(QObject* objeto, QEvent* evento) {
  switch (evento->type()) {
    case QEvent::Quit:
      if (objeto == qApp) {
        saliendo_ = true;
        // Un Quit que no viene del programa (el gestor de sesión ordena morir sin pedir antes que se
        // guarde): lo mismo que el fin de la sesión.
        if (puertos_ && !puertos_->programa.TerminacionPedida()) FinForzado();
      }
      break;
    case QEvent::MouseButtonPress: {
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
        const bool clic =
            presionada_ == etiqueta && etiqueta->isEnabled() && etiqueta->rect().contains(raton->position().toPoint());
        presionada_ = nullptr;
        if (clic) Clic(etiqueta);
        return true;
      }
      break;
    }
    default: break;
  }
  return QWidget::eventFilter(objeto, evento);
}

QLabel* frmMain::Comando(QObject* objeto) const {
  for (QLabel* clicable : {lblConectar, lblCortar, lblInforme, lblCerrar, lblControlMin, lblControlCerrar}) {
    if (objeto == clicable) return clicable;
  }
  return nullptr;
}

void frmMain::Clic(QLabel* etiqueta) {
  if (!puertos_) return;
  if (etiqueta == lblConectar) {
    Conectar(estado_, *this, *puertos_);
  } else if (etiqueta == lblCortar) {
    Cortar(estado_, *this, *puertos_);
  } else if (etiqueta == lblCerrar || etiqueta == lblControlCerrar) {
    PedirCierre(*puertos_);
  } else if (etiqueta == lblControlMin) {
    Ocultar();
  } else if (etiqueta == lblInforme) {
    AbrirInforme();
  }
}

void frmMain::closeEvent(QCloseEvent* evento) {
  if (saliendo_) {
    evento->accept();
    return;
  }
  // Alt+F4 o el cierre del gestor de ventanas: lo mismo que "X".
  evento->ignore();
  if (puertos_) PedirCierre(*puertos_);
}

void frmMain::showEvent(QShowEvent* evento) {
  QWidget::showEvent(evento);
  Tray1->Revisar();
}

QWidget* frmMain::VentanaDeLosMensajes() {
  if (informe_ && informe_->isVisible() && !informe_->isMinimized()) return informe_;
  return this;
}

void frmMain::AbrirInforme() {
  // Uno cerrado espera su borrado: se abre otro, que vuelve a cargar.
  if (informe_ && informe_->isVisible()) {
    if (informe_->isMinimized()) informe_->showNormal();
    informe_->raise();
    informe_->activateWindow();
    return;
  }
  informe_ = new frmInformes(*puertos_, estado_.strRutaRegistro);
  informe_->Abrir();
}

void frmMain::SeguirAreaDeNotificacion(bool disponible) {
  if (disponible) return;  // el próximo "_" ya ocultará del todo
  PonerEnBarraDeTareas(true);
  if (oculta_) Mostrar();
}

void frmMain::PonerEnBarraDeTareas(bool enBarra) {
  const Qt::WindowType tipo = enBarra ? Qt::Window : Qt::Tool;
  if ((windowFlags() & Qt::WindowType_Mask) == tipo) return;
  const bool visible = isVisible();
  const QPoint lugar = pos();
  setWindowFlags(Qt::FramelessWindowHint | tipo);
  move(lugar);
  if (visible) show();
}
