// SPDX-License-Identifier: GPL-3.0-or-later
#include "lanzador.h"

#include <QElapsedTimer>
#include <QUuid>

// Runs a python3 child process and talks to it line by line over its standard streams, while
// holding named connections to the bus whose address the caller supplies. Arrancar comes first,
// LeerAnuncio then collects the announced values, and Conectar must set direccion_ and nombre_
// before bus() or NuevaConexion() rely on them. LeerLinea does the reading for both the
// announcement and the replies to Orden. The destructor drops the bus connections; Cerrar or
// Forzar ends the process.
Lanzador::~Lanzador() { Desconectar(); }

QString Lanzador::Arrancar(const QStringList& argumentos, QProcess::ProcessChannelMode canales) {
  proceso_.setProcessChannelMode(canales);
  proceso_.setReadChannel(QProcess::StandardOutput);
  proceso_.start(QStringLiteral("/usr/bin/python3"), argumentos);
  if (!proceso_.waitForStarted(10000))
    return QStringLiteral("no se puede ejecutar /usr/bin/python3: ") + proceso_.errorString();
  return {};
}

QString Lanzador::LeerLinea(int plazoMs) {
  QElapsedTimer reloj;
  reloj.start();
  while (!proceso_.canReadLine()) {
    // The budget covers the whole line, not each wait: with plazoMs 1000 and 300 ms gone, the next
    // wait lasts at most 700.
    const int quedan = plazoMs - static_cast<int>(reloj.elapsed());
    if (quedan <= 0 || proceso_.state() == QProcess::NotRunning) return {};
    proceso_.waitForReadyRead(quedan);
  }
  return QString::fromUtf8(proceso_.readLine()).trimmed();
}

Lanzador::Anuncio Lanzador::LeerAnuncio(int plazoMs) {
  Anuncio anuncio;
  for (;;) {
    const QString linea = LeerLinea(plazoMs);
    if (linea == u"listo") {
      anuncio.listo = true;
      return anuncio;
    }
    const qsizetype igual = linea.indexOf(u'=');
    // Catches a missing '=' (-1), an empty key (0) and the empty line of a timeout, which ends the
    // loop. "a=b=c" passes as key "a", value "b=c".
    if (igual <= 0 || linea.left(igual).contains(u' ')) {
      anuncio.otra = linea;
      return anuncio;
    }
    anuncio.valores.insert(linea.left(igual), linea.mid(igual + 1));
  }
}

QString Lanzador::Errores() { return QString::fromUtf8(proceso_.readAllStandardError()); }

QString Lanzador::Conectar(const QString& direccion, const QString& prefijo) {
  direccion_ = direccion;
  nombre_ = prefijo + QUuid::createUuid().toString(QUuid::Id128);
  if (!QDBusConnection::connectToBus(direccion_, nombre_).isConnected())
    return QStringLiteral("no se puede conectar con ") + direccion_;
  return {};
}

QDBusConnection Lanzador::bus() const { return QDBusConnection(nombre_); }

QDBusConnection Lanzador::NuevaConexion() {
  const QString nombre = nombre_ + QStringLiteral("-") + QString::number(otrosNombres_.size());
  otrosNombres_ << nombre;
  return QDBusConnection::connectToBus(direccion_, nombre);
}

QString Lanzador::Orden(const QString& linea, int plazoMs) {
  proceso_.write((linea + u'\n').toUtf8());
  proceso_.waitForBytesWritten(5000);
  return LeerLinea(plazoMs);
}

void Lanzador::Desconectar() {
  for (const QString& nombre : otrosNombres_) QDBusConnection::disconnectFromBus(nombre);
  otrosNombres_.clear();
  if (!nombre_.isEmpty()) QDBusConnection::disconnectFromBus(nombre_);
  // With the name empty, the destructor's call after Cerrar has nothing left to disconnect.
  nombre_.clear();
}

bool Lanzador::Cerrar(int plazoMs) {
  Desconectar();
  if (proceso_.state() == QProcess::NotRunning) return false;
  proceso_.closeWriteChannel();
  return proceso_.waitForFinished(plazoMs) && proceso_.exitStatus() == QProcess::NormalExit && proceso_.exitCode() == 0;
}

void Lanzador::Forzar(int graciaMs) {
  if (proceso_.state() == QProcess::NotRunning) return;
  if (graciaMs > 0) {
    proceso_.terminate();
    if (proceso_.waitForFinished(graciaMs)) return;
  }
  proceso_.kill();
  proceso_.waitForFinished(2000);
}
