// SPDX-License-Identifier: GPL-3.0-or-later
#include "servicios_qt.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include "regional_qt.h"

FechaHora RelojQt::Ahora() { return AFechaHora(QDateTime::currentDateTime()); }

std::chrono::milliseconds RelojQt::Monotono() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

TemporizadorQt::TemporizadorQt(QTimer& tmrTiempo) : tmrTiempo_(tmrTiempo) {
  tmrTiempo_.setTimerType(Qt::PreciseTimer);
  tmrTiempo_.setInterval(1000);
  tmrTiempo_.setSingleShot(false);
}

// quit() directo no hace nada si el bucle de eventos todavía no corre; encolado, lo termina al llegar.
// Encolado dentro de un cuadro del arranque tampoco haría nada: por eso queda el pedido y el aviso.
void ProgramaQt::Terminar() {
  pedida_ = true;
  QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
  emit Terminando();
}

// cleanPath ya quita el separador final, salvo en la raíz («/», «C:/»), donde debe quedar.
std::string RutaNativa(const QString& ruta) { return QDir::toNativeSeparators(QDir::cleanPath(ruta)).toStdString(); }

Directorios DirectoriosDelPrograma() {
  const QString datos = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  return {RutaNativa(QCoreApplication::applicationDirPath()), datos.isEmpty() ? std::string() : RutaNativa(datos)};
}
