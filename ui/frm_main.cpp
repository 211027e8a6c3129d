// SPDX-License-Identifier: GPL-3.0-or-later
#include "frm_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include "abrir_grafico.h"
#include "aparecer.h"
#include "apariencia.h"
#include "arranque.h"
#include "comando.h"
#include "conexion.h"
#include "estado.h"
#include "frm_informes.h"
#include "icono.h"
#include "opciones.h"
#include "puertos.h"
#include "tarifa.h"
#include "texto_de_glifos.h"
#include "texto_parcial.h"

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
  // Desde una imagen y no con QBitmap(ruta): así no queda en QPixmapCache (ver icono.cpp).
  static const QCursor cursor(QBitmap::fromImage(LeerImagen(QStringLiteral(":/cursores/mano.xbm"), "xbm")),
                              QBitmap::fromImage(LeerImagen(QStringLiteral(":/cursores/mano_mascara.xbm"), "xbm")), 5,
                              0);
  return cursor;
}

// Una etiqueta que puede tener el foco se dibuja a través de un documento de texto, que toma el color
// de QPalette::Text cuando está deshabilitada: los dos papeles de la paleta llevan el mismo color de letra.
void ColorDeLetra(QPalette& paleta, const QColor& letra) {
  paleta.setColor(QPalette::WindowText, letra);
  paleta.setColor(QPalette::Text, letra);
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
  ColorDeLetra(paleta, letra);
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
  ColorDeLetra(paleta, activo ? kPervinca : kGris);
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
  // Cambian cada segundo: se dibujan sin volver a darle forma al texto entero cada vez.
  DibujarConGlifosGuardados(*lblTiempo);
  DibujarConGlifosGuardados(*lblGasto);
  // Su tamaño no cambia nunca: con él fijo, QLabel::setText no le pide a la ventana en cada pulso que
  // reacomode sus hijos (un evento más y una vuelta más del bucle por segundo).
  lblTiempo->setFixedSize(lblTiempo->size());
  lblGasto->setFixedSize(lblGasto->size());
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
  // Con Tab en el orden en que se leen, empezando por "Conectar": la fila de conexión, el informe,
  // el cierre y después los dos de la esquina. Un clic no mueve el foco.
  comandos_ = new Comandos(*this);
  QLabel* anterior = nullptr;
  for (QLabel* comando : {lblConectar, lblCortar, lblInforme, lblCerrar, lblControlMin, lblControlCerrar}) {
    // La marca del foco, dentro del borde de "_" y "X".
    comandos_->Agregar(comando, comando == lblControlMin || comando == lblControlCerrar ? 3 : 2);
    if (anterior) setTabOrder(anterior, comando);
    anterior = comando;
  }
  connect(comandos_, &Comandos::Pulsado, this, &frmMain::Activar);
  connect(comandos_, &Comandos::HabilitacionCambiada, this, &frmMain::ActualizarMenu);

  tmrTiempo = new QTimer(this);
  tmrTiempo->setObjectName(QStringLiteral("tmrTiempo"));
  connect(tmrTiempo, &QTimer::timeout, this, [this] {
    if (puertos_) PulsoMedidor(estado_, *this, *puertos_);
  });

  Tray1 = new Tray(this);
  Tray1->setObjectName(QStringLiteral("Tray1"));
  connect(Tray1, &Tray::Restaurar, this, [this](int) { Mostrar(); });
  connect(Tray1, &Tray::Pedido, this, &frmMain::Ordenar);
  connect(Tray1, &Tray::MenuPorAbrir, this, [this] {
    ActualizarMenu();
    // Al abrirse, nunca en el pulso: leer el registro para las cifras no le toca al medidor.
    QStringList lineas;
    if (puertos_) {
      for (const std::string& linea : CifrasAntesDeMarcar(estado_, *puertos_)) lineas << QString::fromStdString(linea);
    }
    Tray1->FijarCifras(lineas);
  });
  // Diferido: el cambio puede notarse dentro de un showEvent, donde no se cambian las banderas.
  connect(Tray1, &Tray::AreaDeNotificacionCambiada, this, &frmMain::SeguirAreaDeNotificacion, Qt::QueuedConnection);

  // Sin área de notificación, ocultar dejaría el programa inalcanzable: queda en la barra de tareas.
  setWindowFlags(Qt::FramelessWindowHint | (Tray1->HayAreaDeNotificacion() ? Qt::Tool : Qt::Window));
  NombrarOcultar();
  lblControlCerrar->setAccessibleName(QStringLiteral("Cerrar Cronotasa"));

  // Un filtro de toda la aplicación: ve el aviso de salida, porque al salir Qt cierra todas las
  // ventanas y ese cierre no es un pedido del usuario.
  qApp->installEventFilter(this);
  ActualizarMenu();
}

frmMain::~frmMain() {
  // Sin padre (son ventanas propias): se van con la principal, que tiene los puertos que usan.
  delete informe_;
  delete grafico_;
}

void frmMain::Usar(Puertos& puertos) { puertos_ = &puertos; }

void frmMain::Cargar(const DirectorioDeDatos& directorio) {
  if (!puertos_) return;
  arrancando_ = true;
  Arrancar(estado_, *this, *puertos_, directorio);
  arrancando_ = false;
}

void frmMain::Cargar(const Directorios& directorios) {
  if (puertos_) Cargar(ElegirDirectorio(puertos_->disco, directorios));
}

void frmMain::TraerPorOtraCopia() {
  if (!arrancando_) Mostrar();
  // Un cuadro abierto (una pregunta, un aviso) va sobre la ventana: si no, quedaría tapado por ella.
  if (QWidget* cuadro = QApplication::activeModalWidget()) TraerAlFrente(cuadro);
}

void frmMain::MostrarTiempo(const std::string& texto) { MostrarEn(lblTiempo, tiempoPendiente_, texto); }

void frmMain::MostrarGasto(const std::string& texto) { MostrarEn(lblGasto, gastoPendiente_, texto); }

void frmMain::MostrarEn(QLabel* etiqueta, std::optional<std::string>& pendiente, const std::string& texto) {
  // Oculta en el área de notificación, donde pasa el día, nadie ve las etiquetas: el último texto
  // se pone al volver a mostrarla, y cada pulso se ahorra el trabajo de la etiqueta.
  if (!isVisible()) {
    pendiente = texto;
    return;
  }
  pendiente.reset();
  CambiarTextoParcial(*etiqueta, QString::fromStdString(texto));
}

void frmMain::PonerPendientes() {
  if (tiempoPendiente_) lblTiempo->setText(QString::fromStdString(*tiempoPendiente_));
  if (gastoPendiente_) lblGasto->setText(QString::fromStdString(*gastoPendiente_));
  tiempoPendiente_.reset();
  gastoPendiente_.reset();
}

void frmMain::MostrarTooltip(const std::string& texto) { Tray1->FijarTooltip(QString::fromStdString(texto)); }

void frmMain::MostrarConectado() {
  // Deshabilitar el comando que tiene el foco lo pasa al siguiente, y eso cierra los tooltips.
  Tray1->RecordarTooltip();
  AplicarApariencia(lblConectar, false);
  lblConectar->setEnabled(false);
  AplicarApariencia(lblCortar, true);
  lblCortar->setEnabled(true);
  lblTiempo->setCursor(Qt::BusyCursor);
  Tray1->MostrarConexion(true);
  ActualizarMenu();
}

void frmMain::MostrarDesconectado() {
  Tray1->RecordarTooltip();
  AplicarApariencia(lblConectar, true);
  lblConectar->setEnabled(!conectarAnulado_);
  AplicarApariencia(lblCortar, false);
  lblCortar->setEnabled(false);
  lblTiempo->unsetCursor();
  Tray1->MostrarConexion(false);
  ActualizarMenu();
}

void frmMain::DeshabilitarConectar() {
  conectarAnulado_ = true;
  lblConectar->setEnabled(false);
}

void frmMain::DeshabilitarInforme() { lblInforme->setEnabled(false); }

void frmMain::HabilitarConectar() {
  conectarAnulado_ = false;
  // Los colores y el subrayado no cambiaron al apagarlo: vuelve a responder tal como se ve.
  lblConectar->setEnabled(!tmrTiempo->isActive());
}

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

void frmMain::AvisarLineaCortada(const std::string& titulo, const std::string& texto) {
  Tray1->Revisar();
  if (Tray1->HayAreaDeNotificacion() && QSystemTrayIcon::supportsMessages()) {
    Tray1->Avisar(QString::fromStdString(titulo), QString::fromStdString(texto));
  } else {
    // Sin área de notificación la ventana está en la barra de tareas: que pida atención allí.
    QApplication::alert(this);
  }
}

void frmMain::AvisarLimite(const std::string& titulo, const std::string& texto) {
  Tray1->Revisar();
  if (Tray1->HayAreaDeNotificacion() && QSystemTrayIcon::supportsMessages()) {
    Tray1->Avisar(QString::fromStdString(titulo), QString::fromStdString(texto));
    return;
  }
  // Un cuadro que no es modal: el medidor y los comandos siguen mientras está abierto.
  auto* cuadro = new QMessageBox(QMessageBox::Information, QString::fromStdString(titulo),
                                 QString::fromStdString(texto), QMessageBox::Ok, this);
  cuadro->setObjectName(QStringLiteral("AvisarLimite"));
  cuadro->button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
  cuadro->setWindowModality(Qt::NonModal);
  cuadro->setAttribute(Qt::WA_DeleteOnClose);
  cuadro->show();
}

void frmMain::FinForzado() {
  if (!puertos_) return;
  CortarAlSalir(estado_, *this, *puertos_);
  puertos_->programa.Terminar();
}

bool frmMain::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() == QEvent::Quit && objeto == qApp) {
    saliendo_ = true;
    // Un Quit que no viene del programa (el gestor de sesión ordena morir sin pedir antes que se
    // guarde): lo mismo que el fin de la sesión.
    if (puertos_ && !puertos_->programa.TerminacionPedida()) FinForzado();
  }
  return QWidget::eventFilter(objeto, evento);
}

void frmMain::Activar(QLabel* comando) {
  if (!comando || !comandos_->Comando(comando) || !comando->isEnabled()) return;
  // Mientras un cuadro modal espera, la ventana no responde; el menú del ícono tampoco.
  if (QApplication::activeModalWidget()) return;
  Clic(comando);
}

void frmMain::Ordenar(Tray::Orden orden) {
  switch (orden) {
    case Tray::Orden::Conectar: Activar(lblConectar); break;
    case Tray::Orden::Cortar: Activar(lblCortar); break;
    case Tray::Orden::Informe: Activar(lblInforme); break;
    case Tray::Orden::Grafico:
      if (!QApplication::activeModalWidget()) AbrirGrafico();
      break;
    case Tray::Orden::Cerrar: Activar(lblCerrar); break;
    case Tray::Orden::CambiarPrecios: PedirCambioDePrecios(); break;
    case Tray::Orden::Horario: PedirEdicion(EditarHorario); break;
    case Tray::Orden::Limite: PedirEdicion(EditarLimite); break;
  }
}

bool frmMain::PuedeCambiarPrecios() const {
  return puertos_ && !tmrTiempo->isActive() && !QApplication::activeModalWidget();
}

void frmMain::PedirCambioDePrecios() {
  if (!PuedeCambiarPrecios()) return;
  const bool teclado = isActiveWindow();
  CambiarPrecios(estado_, *this, *puertos_);
  RecuperarTeclado(teclado);
}

void frmMain::PedirEdicion(void (*editar)(EstadoSesion&, Puertos&)) {
  if (!PuedeCambiarPrecios()) return;
  const bool teclado = isActiveWindow();
  editar(estado_, *puertos_);
  RecuperarTeclado(teclado);
}

void frmMain::RecuperarTeclado(bool loTenia) {
  // Un cuadro (el del marcado, una advertencia, una pregunta) se llevó el teclado de la ventana; al
  // cerrarse, sin gestor de ventanas nadie se lo devuelve, y quien la usa con el teclado queda sin foco.
  if (loTenia && isVisible() && !isMinimized() && !QApplication::activeWindow()) activateWindow();
}

void frmMain::contextMenuEvent(QContextMenuEvent* evento) {
  if (!menuVentana_) {
    menuVentana_ = new QMenu(this);
    menuVentana_->setObjectName(QStringLiteral("menuVentana"));
    for (const Tray::Orden orden : Tray::OrdenesDeLaVentana()) {
      QAction* accion = menuVentana_->addAction(Tray::TextoOrden(orden));
      accion->setObjectName(Tray::NombreOrden(orden));
      // Diferido: las preguntas son modales y el menú todavía se está cerrando.
      connect(
          accion, &QAction::triggered, this, [this, orden] { Ordenar(orden); }, Qt::QueuedConnection);
    }
  }
  for (const Tray::Orden orden : Tray::OrdenesDeLaVentana()) {
    menuVentana_->findChild<QAction*>(Tray::NombreOrden(orden))->setEnabled(Responde(orden));
  }
  menuVentana_->popup(evento->globalPos());
  evento->accept();
}

void frmMain::keyPressEvent(QKeyEvent* evento) {
  // Mayúsculas+F10 abre el menú como la tecla de menú: sobre el comando que tiene el foco.
  if (evento->key() == Qt::Key_F10 && evento->modifiers() == Qt::ShiftModifier) {
    QWidget* donde = focusWidget() && focusWidget()->window() == this ? focusWidget() : this;
    const QPoint centro = donde->rect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, donde->mapTo(this, centro), donde->mapToGlobal(centro),
                           evento->modifiers());
    contextMenuEvent(&menu);
    return;
  }
  QWidget::keyPressEvent(evento);
}

bool frmMain::Responde(Tray::Orden orden) const {
  const bool libre = QApplication::activeModalWidget() == nullptr;
  switch (orden) {
    case Tray::Orden::Conectar: return libre && lblConectar->isEnabled();
    case Tray::Orden::Cortar: return libre && lblCortar->isEnabled();
    case Tray::Orden::Informe: return libre && lblInforme->isEnabled();
    case Tray::Orden::Grafico: return puertos_ && libre;
    case Tray::Orden::CambiarPrecios:
    case Tray::Orden::Horario:
    case Tray::Orden::Limite: return PuedeCambiarPrecios();
    case Tray::Orden::Cerrar: return libre && lblCerrar->isEnabled();
  }
  return false;
}

void frmMain::ActualizarMenu() {
  if (!Tray1) return;
  for (const Tray::Orden orden : Tray::Ordenes()) Tray1->HabilitarOrden(orden, Responde(orden));
}

void frmMain::NombrarOcultar() {
  // En pantalla dice "_"; un lector dice adónde va la ventana.
  lblControlMin->setAccessibleName(Tray1->HayAreaDeNotificacion() ? QStringLiteral("Ocultar en el área de notificación")
                                                                  : QStringLiteral("Minimizar a la barra de tareas"));
}

void frmMain::mousePressEvent(QMouseEvent* evento) {
  if (evento->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(evento);
    return;
  }
  arrastrando_ = true;
  moviendo_ = false;
  inicioArrastre_ = evento->globalPosition().toPoint();
  agarre_ = inicioArrastre_ - pos();
  evento->accept();
}

void frmMain::mouseMoveEvent(QMouseEvent* evento) {
  if (!arrastrando_ || !(evento->buttons() & Qt::LeftButton)) {
    QWidget::mouseMoveEvent(evento);
    return;
  }
  const QPoint donde = evento->globalPosition().toPoint();
  if (!moviendo_) {
    // Un temblor del pulso no mueve la ventana.
    if ((donde - inicioArrastre_).manhattanLength() < QApplication::startDragDistance()) return;
    moviendo_ = true;
    // Donde hay un gestor de ventanas, él mueve (y respeta los bordes de la pantalla y los paneles).
    if (windowHandle() && windowHandle()->startSystemMove()) {
      arrastrando_ = false;
      return;
    }
  }
  move(donde - agarre_);
  evento->accept();
}

void frmMain::mouseReleaseEvent(QMouseEvent* evento) {
  if (evento->button() == Qt::LeftButton) {
    arrastrando_ = false;
    moviendo_ = false;
  }
  QWidget::mouseReleaseEvent(evento);
}

void frmMain::Clic(QLabel* etiqueta) {
  if (!puertos_) return;
  const bool teclado = isActiveWindow();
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
    return;  // el teclado queda en el informe
  }
  RecuperarTeclado(teclado);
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
  PonerPendientes();
  QWidget::showEvent(evento);
  Tray1->Revisar();
}

QWidget* frmMain::VentanaDeLosMensajes() {
  auto aLaVista = [](QWidget* ventana) { return ventana && ventana->isVisible() && !ventana->isMinimized(); };
  QWidget* informe = informe_;
  QWidget* grafico = grafico_;
  if (aLaVista(grafico) && (grafico->isActiveWindow() || !aLaVista(informe))) return grafico;
  if (aLaVista(informe)) return informe;
  return this;
}

void frmMain::AbrirInforme() {
  // Uno cerrado espera su borrado: se abre otro, que vuelve a cargar.
  if (TraerAlFrente(informe_)) return;
  informe_ = new frmInformes(*puertos_, estado_.strRutaRegistro);
  informe_->Abrir();
}

void frmMain::AbrirGrafico() {
  if (!puertos_ || TraerAlFrente(grafico_)) return;
  grafico_ = AbrirVentanaDelGrafico(*puertos_, estado_.strRutaRegistro);
}

void frmMain::SeguirAreaDeNotificacion(bool disponible) {
  NombrarOcultar();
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
