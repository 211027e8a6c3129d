// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>

// El dibujo del programa, el de sus ventanas y el del menú del escritorio.
QIcon IconoDelPrograma();

// El del área de notificación: el mismo dibujo con una luz encendida (conectado) o apagada.
QIcon IconoDeLaBandeja(bool conectado);

// Una imagen de los recursos en el formato dicho. Sin el formato, Qt carga uno por uno sus
// complementos de imágenes para preguntarles si la leen, aunque sea un PNG que lee él mismo.
QImage LeerImagen(const QString& ruta, const char* formato);
