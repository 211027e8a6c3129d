// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <string>

#include "arranque.h"

// Una ruta de directorio con separadores nativos y sin separador final salvo en la raíz.
std::string RutaNativa(const QString& ruta);

// Si el directorio es, de verdad (siguiendo enlaces), alguno de los de instalación.
bool EsCarpetaDeInstalacion(const QString& directorio, const QStringList& instaladas);

// El directorio del archivo del programa, con separadores nativos y sin separador final salvo en la
// raíz; el de datos del usuario, por si aquel no se puede escribir; y si es el programa instalado.
Directorios DirectoriosDelPrograma();
