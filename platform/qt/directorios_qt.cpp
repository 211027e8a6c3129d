// SPDX-License-Identifier: GPL-3.0-or-later
#include "directorios_qt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "sistema.h"

// cleanPath ya quita el separador final, salvo en la raíz («/», «C:/»), donde debe quedar.
std::string RutaNativa(const QString& ruta) { return QDir::toNativeSeparators(QDir::cleanPath(ruta)).toStdString(); }

bool EsCarpetaDeInstalacion(const QString& directorio, const QStringList& instaladas) {
  // Por la ruta verdadera: /bin es /usr/bin en Debian, y un enlace no convierte nada en portátil.
  const QString real = QFileInfo(directorio).canonicalFilePath();
  if (real.isEmpty()) return false;
  for (const QString& instalada : instaladas) {
    const QString otra = QFileInfo(instalada).canonicalFilePath();
    if (!otra.isEmpty() && real.compare(otra, kMayusculasEnRutas) == 0) return true;
  }
  return false;
}

namespace {

// Las reglas de XDG: una ruta relativa en XDG_DATA_HOME no vale, y se hace como si no estuviera (si
// no, los archivos irían a parar debajo de la carpeta desde la que se arrancó el programa).
QString CarpetaDeDatos() {
  QString datos = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (datos.isEmpty() || QDir::isAbsolutePath(datos)) return datos;
  const QByteArray variable = qgetenv("XDG_DATA_HOME");
  qunsetenv("XDG_DATA_HOME");
  const QString predeterminada = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  qputenv("XDG_DATA_HOME", variable);
  return QDir::isAbsolutePath(predeterminada) ? predeterminada : QString();
}

}  // namespace

Directorios DirectoriosDelPrograma() {
  const QString programa = QCoreApplication::applicationDirPath();
  const QString datos = CarpetaDeDatos();
  const bool instalado = EsCarpetaDeInstalacion(
      programa, {QStringLiteral(CRONOTASA_CARPETA_INSTALADA), QStringLiteral(CRONOTASA_CARPETA_DEL_PAQUETE)});
  return {RutaNativa(programa), datos.isEmpty() ? std::string() : RutaNativa(datos), instalado};
}
