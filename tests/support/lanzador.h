// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Lo que comparten NetworkManagerSimulado y NetworkManagerReal: uno de los lanzadores de
// tests/support (nm_simulado.py servir, nm_real.py servir) corriendo con /usr/bin/python3, y las
// conexiones de la prueba al bus privado que arma. El lanzador anuncia lo que arrancó en líneas
// «clave=valor» hasta «listo», contesta cada orden de su entrada con una línea y, al cerrarse su
// entrada, termina todo lo que arrancó.

#include <QDBusConnection>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>

class Lanzador {
 public:
  struct Anuncio {
    bool listo = false;
    QHash<QString, QString> valores;  // las líneas «clave=valor»
    QString otra;  // la que cortó el anuncio sin ser «listo» ni «clave=valor»; vacía si no llegó nada
  };

  Lanzador() = default;
  ~Lanzador();
  Lanzador(const Lanzador&) = delete;
  Lanzador& operator=(const Lanzador&) = delete;

  // Corre /usr/bin/python3 con `argumentos`; con SeparateChannels, Errores() da lo que escribió en su
  // error. Vacío si arrancó; si no, por qué.
  QString Arrancar(const QStringList& argumentos, QProcess::ProcessChannelMode canales);
  // Lo que escribe hasta «listo», con a lo sumo `plazoMs` por línea.
  Anuncio LeerAnuncio(int plazoMs);
  QString Errores();

  // Una conexión de la prueba al bus, con un nombre nuevo que empieza por `prefijo`. Vacío si pudo.
  QString Conectar(const QString& direccion, const QString& prefijo);
  QDBusConnection bus() const;
  // Otra conexión al mismo bus, por ejemplo para el código a prueba; se cierra con las demás.
  QDBusConnection NuevaConexion();

  // Escribe una orden y devuelve la línea que contesta (vacía si no llegó en `plazoMs`).
  QString Orden(const QString& linea, int plazoMs);

  // Cierra las conexiones al bus y la entrada del lanzador, y espera hasta `plazoMs` a que termine.
  // true si terminó solo y con 0; false también si ya no corría.
  bool Cerrar(int plazoMs);
  // Si sigue corriendo: SIGTERM y hasta `graciaMs` para terminar (con 0, directamente), y después SIGKILL.
  void Forzar(int graciaMs);

 private:
  QString LeerLinea(int plazoMs);
  void Desconectar();

  QProcess proceso_;
  QString direccion_;
  QString nombre_;
  QStringList otrosNombres_;
};
