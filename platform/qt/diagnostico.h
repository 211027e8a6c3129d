// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// Lo que el programa cuenta de sí mismo para averiguar después qué pasó (por qué se cortó una
// línea, por qué no se guardó un registro). Callado salvo que se lo pida con QT_LOGGING_RULES,
// por ejemplo QT_LOGGING_RULES="cronotasa.*=true".
Q_DECLARE_LOGGING_CATEGORY(lcMarcado)       // cronotasa.marcado: cada paso del marcado
Q_DECLARE_LOGGING_CATEGORY(lcLinea)         // cronotasa.linea: lo que se sabe de la línea mientras se mide
Q_DECLARE_LOGGING_CATEGORY(lcRegistro)      // cronotasa.registro: lecturas y escrituras de los archivos
Q_DECLARE_LOGGING_CATEGORY(lcCopia)         // cronotasa.copia: la copia única por carpeta de datos
Q_DECLARE_LOGGING_CATEGORY(lcTraducciones)  // cronotasa.traducciones: de dónde salen los textos de Qt
