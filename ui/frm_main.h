// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

#include "tray.h"
#include "vista.h"

class Comandos;
class QLabel;
class QMenu;
class QTimer;
class frmInformes;
struct Directorios;
struct DirectorioDeDatos;
struct EstadoSesion;
struct Puertos;

// La ventana principal: sin borde, con sus propios "_" y "X"; pasa sus eventos al núcleo y hace
// lo que el núcleo le pide a través de VistaPrincipal.
class frmMain final : public QWidget, public VistaPrincipal {
  Q_OBJECT

 public:
  explicit frmMain(EstadoSesion& estado, QWidget* parent = nullptr);
  ~frmMain() override;

  // tmrTiempo es de la ventana; el temporizador del núcleo lo envuelve.
  QTimer& Temporizador() { return *tmrTiempo; }
  Tray& Icono() { return *Tray1; }

  // Los puertos se dan después de construir la ventana, porque uno de ellos envuelve tmrTiempo.
  void Usar(Puertos& puertos);
  // La carga de la ventana: el arranque, antes de que se muestre por primera vez; en la carpeta ya
  // elegida, o eligiéndola.
  void Cargar(const DirectorioDeDatos& directorio);
  void Cargar(const Directorios& directorios);
  // Sobre qué ventana van los mensajes: el informe o el gráfico mientras está abierto y a la vista
  // (el que tiene el teclado, si son los dos), para que la principal no se meta entre ellos; si no, esta.
  QWidget* VentanaDeLosMensajes();

  void MostrarTiempo(const std::string& texto) override;
  void MostrarGasto(const std::string& texto) override;
  void MostrarTooltip(const std::string& texto) override;
  void MostrarConectado() override;
  void MostrarDesconectado() override;
  void DeshabilitarConectar() override;
  void DeshabilitarInforme() override;
  void HabilitarConectar() override;
  void CentrarEnPantalla() override;
  void ColocarIcono() override;
  void Ocultar() override;
  void Mostrar() override;
  void AvisarLineaCortada(const std::string& titulo, const std::string& texto) override;
  void AvisarLimite(const std::string& titulo, const std::string& texto) override;

 public slots:
  // El sistema termina el programa (fin de la sesión, una señal): la conexión medida se corta
  // y se registra antes de salir.
  void FinForzado();

  // Otra copia arrancó con los mismos archivos: la ventana vuelve a la vista y al frente, con el
  // cuadro que esté abierto encima. Durante el arranque solo pasa al frente el cuadro.
  void TraerPorOtraCopia();

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;
  void closeEvent(QCloseEvent* evento) override;
  void showEvent(QShowEvent* evento) override;
  // Sin barra de título, la ventana se mueve arrastrando su fondo.
  void mousePressEvent(QMouseEvent* evento) override;
  void mouseMoveEvent(QMouseEvent* evento) override;
  void mouseReleaseEvent(QMouseEvent* evento) override;
  // El clic derecho en cualquier lugar de la ventana, la tecla de menú o Mayúsculas+F10: "Gráfico de
  // gastos…" y "Cambiar precios…".
  void contextMenuEvent(QContextMenuEvent* evento) override;
  void keyPressEvent(QKeyEvent* evento) override;

 private:
  // Un comando pedido por el teclado, el menú del ícono o un lector de pantalla: lo mismo que un
  // clic en su etiqueta, y solo si ella respondería a uno.
  void Activar(QLabel* comando);
  void Clic(QLabel* etiqueta);
  void Ordenar(Tray::Orden orden);
  // "Cambiar precios…" del menú de la ventana o del ícono; no mientras se mide ni con un cuadro abierto.
  void PedirCambioDePrecios();
  // "Horario de hora baja…" y "Límite de gasto…": con las mismas condiciones que los precios.
  void PedirEdicion(void (*editar)(EstadoSesion&, Puertos&));
  bool PuedeCambiarPrecios() const;
  // Después de un cuadro, el teclado vuelve a la ventana si lo tenía y ahora nadie lo tiene.
  void RecuperarTeclado(bool loTenia);
  // Si una orden de los menús responde ahora: las de una etiqueta, cuando responde la etiqueta.
  bool Responde(Tray::Orden orden) const;
  // Las órdenes del menú del ícono, habilitadas cuando responden.
  void ActualizarMenu();
  // El nombre de "_" para un lector de pantalla, según adónde va la ventana.
  void NombrarOcultar();
  void AbrirInforme();
  // "Gráfico de gastos…": uno solo; si ya está abierto, pasa al frente.
  void AbrirGrafico();
  void SeguirAreaDeNotificacion(bool disponible);
  void MostrarEn(QLabel* etiqueta, std::optional<std::string>& pendiente, const std::string& texto);
  void PonerPendientes();
  void PonerEnBarraDeTareas(bool enBarra);

  EstadoSesion& estado_;
  Puertos* puertos_ = nullptr;

  QLabel* lblTiempo;
  QLabel* lblGasto;
  QLabel* lblConectar;
  QLabel* lblCortar;
  QLabel* lblInforme;
  QLabel* lblCerrar;
  QLabel* lblControlMin;
  QLabel* lblControlCerrar;
  QTimer* tmrTiempo;
  Tray* Tray1 = nullptr;
  QMenu* menuVentana_ = nullptr;

  QPointer<frmInformes> informe_;
  QPointer<QWidget> grafico_;
  // Los textos del tiempo y del gasto que llegaron con la ventana oculta.
  std::optional<std::string> tiempoPendiente_;
  std::optional<std::string> gastoPendiente_;
  Comandos* comandos_ = nullptr;
  // DeshabilitarConectar vale para toda la ejecución, aunque después se aplique una apariencia.
  bool conectarAnulado_ = false;
  bool saliendo_ = false;
  bool arrancando_ = false;  // dentro de Cargar: las preguntas del arranque, sin la ventana a la vista
  bool oculta_ = false;      // con "_", hacia el área de notificación
  // El arrastre del fondo: dónde se apretó, respecto de la esquina de la ventana.
  bool arrastrando_ = false;
  bool moviendo_ = false;
  QPoint agarre_;
  QPoint inicioArrastre_;
};
