// SPDX-License-Identifier: GPL-3.0-or-later
#include "servicios_qt.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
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

bool EsCarpetaDeInstalacion(const QString& directorio, const QStringList& instaladas) {
  // Por la ruta verdadera: /bin es /usr/bin en Debian, y un enlace no convierte nada en portátil.
  const QString real = QFileInfo(directorio).canonicalFilePath();
  if (real.isEmpty()) return false;
#ifdef _WIN32
  constexpr Qt::CaseSensitivity kMayusculas = Qt::CaseInsensitive;
#else
  constexpr Qt::CaseSensitivity kMayusculas = Qt::CaseSensitive;
#endif
  for (const QString& instalada : instaladas) {
    const QString otra = QFileInfo(instalada).canonicalFilePath();
    if (!otra.isEmpty() && real.compare(otra, kMayusculas) == 0) return true;
  }
  return false;
}

Directorios DirectoriosDelPrograma() {
  const QString programa = QCoreApplication::applicationDirPath();
  const QString datos = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  const bool instalado = EsCarpetaDeInstalacion(
      programa, {QStringLiteral(CRONOTASA_CARPETA_INSTALADA), QStringLiteral(CRONOTASA_CARPETA_DEL_PAQUETE)});
  return {RutaNativa(programa), datos.isEmpty() ? std::string() : RutaNativa(datos), instalado};
}
