// SPDX-License-Identifier: GPL-3.0-or-later
#include "traducciones_qt.h"

#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include "diagnostico.h"

bool CargarTraduccionesDeQt(QCoreApplication& aplicacion) {
  // Las de la instalación de Qt (en Debian, qt6-translations-l10n); si no, una carpeta
  // translations junto al programa, como la lleva una copia para Windows. Los widgets, los gráficos
  // y D-Bus del programa tienen sus textos en qtbase: Qt Charts no trae traducciones propias.
  const QStringList carpetas{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                             QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
  auto* traductor = new QTranslator(&aplicacion);
  for (const QString& carpeta : carpetas) {
    if (traductor->load(QStringLiteral("qtbase_es"), carpeta) && QCoreApplication::installTranslator(traductor)) {
      qCDebug(lcTraducciones) << "textos de Qt en castellano de" << traductor->filePath();
      return true;
    }
  }
  qCWarning(lcTraducciones) << "no se encontró qtbase_es.qm en" << carpetas << ": los textos de Qt quedan en inglés";
  delete traductor;
  return false;
}
