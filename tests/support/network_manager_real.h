// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// El NetworkManager real de Debian, para una prueba: tests/support/nm_real.py servir lo arranca en
// espacios de red y de montajes propios, con un bus privado que hace de bus del sistema, dos pares
// veth hacia otro espacio y el pppd sustituto. Todo lo que arrancó termina con el objeto, también
// si la prueba falla; si el proceso de la prueba muere, el lanzador ve cerrarse su entrada y lo
// termina él. Donde no se puede (sin root, sin espacios de nombres) motivoParaSaltar() dice por qué.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QString>

#include <optional>

#include "lanzador.h"

class NetworkManagerReal {
 public:
  // Un perfil guardado, escrito como archivo de claves antes de arrancar NetworkManager.
  struct Perfil {
    QString nombre;
    QString tipo = QStringLiteral("pppoe");  // pppoe, gsm, cdma, adsl, bluetooth, ethernet
    // La del perfil; con el pppd sustituto decide qué pasa (véase pppd_sustituto.py).
    QString clave = QStringLiteral("bien");
    std::optional<qint64> usada;  // connection.timestamp, en el archivo «timestamps»
    int prioridad = 0;
    bool guardarClave = true;
    QString interfaz;  // vacío: dsl0 para PPPoE, ninguna para los demás
  };
  struct Opciones {
    QList<Perfil> perfiles;
    // «Cableada» en lan0: ninguna, local (sin puerta de enlace) o internet (estado global 70).
    QString cableada = QStringLiteral("ninguna");
    QString pppd = QStringLiteral("sustituto");  // sustituto, real o ausente
  };
  struct Activa {
    QString ruta, nombre, tipo, uuid;
    unsigned estado = 0;
  };
  struct Dispositivo {
    QString ruta, interfaz;
    unsigned estado = 0, motivo = 0;
  };

  static constexpr const char* kServicio = "org.freedesktop.NetworkManager";
  static constexpr const char* kRutaGestor = "/org/freedesktop/NetworkManager";

  explicit NetworkManagerReal(const Opciones& opciones);
  ~NetworkManagerReal();
  NetworkManagerReal(const NetworkManagerReal&) = delete;
  NetworkManagerReal& operator=(const NetworkManagerReal&) = delete;

  // No vacío cuando aquí no se puede correr el NetworkManager real: la prueba se salta con esto.
  const QString& motivoParaSaltar() const { return saltar_; }
  // No vacío cuando algo no arrancó.
  const QString& error() const { return error_; }
  const QString& direccion() const { return direccion_; }
  const QString& carpeta() const { return carpeta_; }

  QDBusConnection bus() const;
  // Otra conexión al bus, para el código a prueba; se cierra con este objeto.
  QDBusConnection NuevaConexion();

  unsigned EstadoGlobal() const;
  QList<Activa> ConexionesActivas() const;
  QList<Dispositivo> Dispositivos() const;
  // La ruta de los ajustes del perfil con ese nombre, o vacío.
  QString RutaDeAjustes(const QString& nombre) const;
  // Lo que el pppd sustituto anotó.
  QString RegistroPppd() const;

  // NetworkManager termina (solo su proceso, como «systemctl restart») y arranca otro.
  bool Reiniciar();

 private:
  QDBusMessage Llamar(const QString& ruta, const QString& interfaz, const QString& metodo,
                      const QVariantList& argumentos) const;
  QVariantMap Propiedades(const QString& ruta, const QString& interfaz) const;

  Lanzador lanzador_;
  QString saltar_;
  QString error_;
  QString direccion_;
  QString carpeta_;
};
