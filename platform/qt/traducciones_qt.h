// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>

// Los textos propios de Qt (el menú de un campo, los botones de las pestañas, lo que oye un lector
// de pantalla) en castellano, como los del programa, cualquiera sea la configuración regional: el
// programa habla siempre castellano. Devuelve si encontró las traducciones; sin ellas, Qt sigue
// en inglés y se lo anota en el diagnóstico.
bool CargarTraduccionesDeQt(QCoreApplication& aplicacion);
