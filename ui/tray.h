// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;
class QSystemTrayIcon;

// El ícono del área de notificación: dibujo, tooltip, una operación para empezar a mostrarse y un
// evento para volver a la ventana (clic, doble clic o "Mostrar" del menú). Su menú repite los
// comandos de la ventana, y sus mensajes avisan lo que pasa mientras la ventana está oculta.
class Tray final : public QObject {
  Q_OBJECT

 public:
  // Las órdenes del menú, además de "Mostrar".
  enum class Orden { Conectar, Cortar, Informe, Grafico, CambiarPrecios, Horario, Limite, Cerrar };
  Q_ENUM(Orden)

  // El texto de una orden; el menú de la ventana usa el mismo.
  static QString TextoOrden(Orden orden);
  // El nombre de objeto de su acción, en los dos menús.
  static QString NombreOrden(Orden orden);
  // Todas, en el orden del menú del ícono; y las que también están en el menú del clic derecho de la
  // ventana, en ese mismo orden.
  static QList<Orden> Ordenes();
  static QList<Orden> OrdenesDeLaVentana();

  explicit Tray(QObject* parent = nullptr);
  ~Tray() override;

  void Iniciar();
  void FijarTooltip(const QString& texto);
  QString Tooltip() const;

  // Antes de algo que mueve el foco de teclado, que cierra todo tooltip: si el del ícono estaba a la
  // vista, el próximo FijarTooltip lo vuelve a abrir con el texto nuevo.
  void RecordarTooltip();

  // La luz del dibujo: encendida mientras se mide una conexión.
  void MostrarConexion(bool conectado);
  bool Conectado() const { return conectado_; }

  void HabilitarOrden(Orden orden, bool habilitada);

  // Las líneas de cifras, sin respuesta, que el menú muestra arriba de todo; se fijan al abrirlo.
  void FijarCifras(const QStringList& lineas);

  // Un mensaje del área de notificación (o del servicio de avisos del escritorio, donde lo hay).
  void Avisar(const QString& titulo, const QString& texto);

  // Si hay un área de notificación donde mostrar el ícono, según la última revisión.
  bool HayAreaDeNotificacion() const { return disponible_; }

 public slots:
  // Vuelve a mirar si hay área de notificación; avisa si cambió.
  void Revisar();

 signals:
  // El argumento es la forma en que se pidió (clic, doble clic, menú, mensaje); la ventana no lo usa.
  void Restaurar(int motivo);
  void Pedido(Tray::Orden orden);
  // El menú está por abrirse: las órdenes se ponen al día con lo que responde la ventana.
  void MenuPorAbrir();
  void AreaDeNotificacionCambiada(bool disponible);

 private:
  QAction* Accion(Orden orden) const;

  QSystemTrayIcon* icono_;
  QMenu* menu_;
  QList<QAction*> cifras_;
  QAction* finDeCifras_ = nullptr;  // el separador entre las cifras y las órdenes
  QIcon conectadoIcono_;
  QIcon desconectadoIcono_;
  bool conectado_ = false;
  bool tooltipInterrumpido_ = false;
  bool disponible_;
  bool avisaLaPlataforma_ = false;  // dice cuándo aparece o desaparece la bandeja
};
