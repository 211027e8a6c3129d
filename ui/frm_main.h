// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

#include "vista.h"

class QLabel;
class QTimer;
class Tray;
class frmInformes;
struct Directorios;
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
  // La carga de la ventana: el arranque, antes de que se muestre por primera vez.
  void Cargar(const Directorios& directorios);
  // Sobre qué ventana van los mensajes: el informe mientras está abierto y a la vista, para que la
  // ventana principal no se meta entre los dos; si no, esta.
  QWidget* VentanaDeLosMensajes();

  void MostrarTiempo(const std::string& texto) override;
  void MostrarGasto(const std::string& texto) override;
  void MostrarTooltip(const std::string& texto) override;
  void MostrarConectado() override;
  void MostrarDesconectado() override;
  void DeshabilitarConectar() override;
  void DeshabilitarInforme() override;
  void CentrarEnPantalla() override;
  void ColocarIcono() override;
  void Ocultar() override;
  void Mostrar() override;

 public slots:
  // El sistema termina el programa (fin de la sesión, una señal): la conexión medida se corta
  // y se registra antes de salir.
  void FinForzado();

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;
  void closeEvent(QCloseEvent* evento) override;
  void showEvent(QShowEvent* evento) override;

 private:
  // La etiqueta clicable que es `objeto`, o nada.
  QLabel* Comando(QObject* objeto) const;
  void Clic(QLabel* etiqueta);
  void AbrirInforme();
  void SeguirAreaDeNotificacion(bool disponible);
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
  Tray* Tray1;

  QPointer<frmInformes> informe_;
  QLabel* presionada_ = nullptr;
  // DeshabilitarConectar vale para toda la ejecución, aunque después se aplique una apariencia.
  bool conectarAnulado_ = false;
  bool saliendo_ = false;
  bool oculta_ = false;  // con "_", hacia el área de notificación
};
