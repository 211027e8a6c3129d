// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <utility>

#include "eleccion_nm.h"

class QDBusMessage;
class QEventLoop;
class VigilanciaNm;

// Un marcado, de la primera pregunta al servicio hasta saber si la línea quedó activa y, si no,
// por qué. Lo suyo vive lo que vive él: la conexión elegida, lo que se vio antes de saber cuál es
// la conexión activa, el plazo y la espera, que la ventana sigue dibujándose mientras dura.
// Lo que queda abierto al terminar lo vigila (y lo cierra) `linea`.
class IntentoDeMarcadoNm final : public QObject {
 public:
  // Cómo sigue el marcado tras cada fase.
  enum class Paso { Sigue, Conectado, Fallido, Abandonado };

  IntentoDeMarcadoNm(const QDBusConnection& bus, VigilanciaNm& linea, std::chrono::steady_clock::time_point limite);

  // Las fases, en su orden; cada una sigue solo si la anterior dio Paso::Sigue.
  // Con Internet ya disponible no hay nada que marcar (Paso::Conectado).
  Paso PreguntarPorInternet();
  Paso Elegir();
  // Pide la activación de la elegida y espera su respuesta.
  Paso Activar();
  // Hasta que la conexión activa queda activa (Paso::Conectado) o termina (Paso::Sigue).
  Paso EsperarLaLinea();
  // Por qué no quedó activa; cierra lo que haya quedado a medio abrir.
  Paso AveriguarElFallo();

  // El usuario canceló, o el programa está terminando: el marcado se abandona.
  void Cancelar();
  // La aplicación salió de su bucle de eventos mientras se esperaba.
  bool Saliendo() const { return saliendo_; }
  const ConexionGuardadaNm& Elegida() const { return elegida_; }
  // El texto que se muestra tras un Paso::Fallido.
  const QString& Aviso() const { return aviso_; }

 private:
  Paso Fallar(const QString& motivo);
  Paso Abandonar();
  void AlVerOtraActiva(const QString& ruta, unsigned estado, unsigned motivo);
  void AlCrearseActiva(const QString& ruta, const QVariantMap& propiedades);
  void AlCambiarDispositivo(const QString& ruta, unsigned nuevo, unsigned anterior, unsigned motivo);
  void Adoptar(const QString& ruta);
  QString MotivoDelFallo() const;
  void Despertar();
  bool Esperar(const std::function<bool()>& listo, std::chrono::steady_clock::time_point limite, bool conEntrada);
  QDBusMessage Llamar(const QDBusMessage& llamada);

  QDBusConnection bus_;
  VigilanciaNm& linea_;
  const std::chrono::steady_clock::time_point limite_;
  ConexionGuardadaNm elegida_;
  // Se pidió la activación: NetworkManager puede crear la conexión activa, y hasta terminarla,
  // antes de responder cuál es.
  bool pedido_ = false;
  // Último estado y motivo de cada conexión activa cuya ruta aún no se sabe si es la nuestra.
  QHash<QString, std::pair<unsigned, unsigned>> estados_;
  // El motivo con que cada dispositivo dejó de funcionar durante el marcado: la causa de verdad
  // de un marcado que falla (la conexión activa solo dice que «el dispositivo se desconectó»).
  QHash<QString, unsigned> motivosDispositivo_;
  bool cancelado_ = false;
  // Ningún bucle anidado vuelve a esperar tras salir la aplicación del suyo (volvería enseguida,
  // una y otra vez).
  bool saliendo_ = false;
  QEventLoop* espera_ = nullptr;
  QString aviso_;
};
