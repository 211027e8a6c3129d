// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Un bus D-Bus privado con un NetworkManager simulado, para las pruebas. Corre
// tests/support/nm_simulado.py servir (véase ese archivo) y habla con la simulación por la entrada
// del lanzador (para parar y volver a arrancar el servicio) y por el bus (los métodos de
// org.freedesktop.DBus.Mock). Todo lo que arrancó termina con el objeto, también si la prueba
// falla; si el proceso de la prueba muere, el lanzador ve cerrarse su entrada y termina él los
// demonios.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "lanzador.h"

class NetworkManagerSimulado {
 public:
  struct Opciones {
    bool servicio = true;       // false: un bus sin NetworkManager
    unsigned estado = 20;       // el State global del comienzo
    QString conexion;           // una conexión gsm guardada con este nombre, si no está vacío
    int demoraMarcadoMs = 200;  // lo que tarda ActivateConnection en llegar a ACTIVATED
  };

  static constexpr const char* kServicio = "org.freedesktop.NetworkManager";
  static constexpr const char* kRutaRaiz = "/org/freedesktop";
  static constexpr const char* kRutaGestor = "/org/freedesktop/NetworkManager";
  static constexpr const char* kInterfazGestor = "org.freedesktop.NetworkManager";
  static constexpr const char* kInterfazActiva = "org.freedesktop.NetworkManager.Connection.Active";
  static constexpr const char* kInterfazMock = "org.freedesktop.DBus.Mock";

  NetworkManagerSimulado() : NetworkManagerSimulado(Opciones{}) {}
  explicit NetworkManagerSimulado(const Opciones& opciones);
  ~NetworkManagerSimulado();
  NetworkManagerSimulado(const NetworkManagerSimulado&) = delete;
  NetworkManagerSimulado& operator=(const NetworkManagerSimulado&) = delete;

  // Vacío cuando todo arrancó; si no, qué falló.
  const QString& error() const { return error_; }
  const QString& direccion() const { return direccion_; }
  qint64 pidBus() const { return pidBus_; }
  qint64 pidServicio() const { return pidServicio_; }

  // La conexión de la propia prueba al bus privado.
  QDBusConnection bus() const;
  // Otra conexión, por ejemplo para el código a prueba; se cierra con este objeto.
  QDBusConnection NuevaConexion();

  // Llama a un método de la interfaz de la simulación en /org/freedesktop (o en `ruta`) y espera.
  QDBusMessage Ordenar(const QString& metodo, const QVariantList& argumentos = {}) const;
  QDBusMessage OrdenarEn(const QString& ruta, const QString& metodo, const QVariantList& argumentos = {}) const;
  QVariant Propiedad(const QString& ruta, const QString& interfaz, const QString& nombre) const;
  // Los argumentos de cada llamada a `metodo` que recibió el objeto de `ruta`, de la más vieja a la última.
  QList<QVariantList> LlamadasA(const QString& ruta, const QString& metodo) const;
  QStringList ConexionesActivas() const;

  // El servicio deja el bus / uno nuevo (vacío: sin conexiones) toma su nombre.
  bool PararServicio();
  bool ArrancarServicio();

 private:
  Lanzador lanzador_;
  QString error_;
  QString direccion_;
  qint64 pidBus_ = 0;
  qint64 pidServicio_ = 0;
};
