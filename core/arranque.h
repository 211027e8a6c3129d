// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

struct EstadoSesion;
class VistaPrincipal;
class Disco;
struct Puertos;

struct Directorios {
  std::string programa;  // el del archivo del programa
  std::string datos;     // el de datos del usuario; vacío si no hay alternativa
  // El programa corre desde la carpeta donde lo instala el paquete (/usr/bin): esa carpeta es del
  // sistema aunque se pueda escribir en ella (como root), y sus archivos no van ahí.
  bool instalado = false;
};

// Une sin normalizar: en la raíz queda un separador doble, que el sistema de archivos acepta.
std::string UnirRuta(const std::string& directorio, const std::string& nombre, char separador);

// Dónde viven net.cfg y activity.log: junto al programa si ya están ahí, o si se puede escribir
// ahí y no es la carpeta de instalación; si no, en la de datos del usuario.
std::string ElegirDirectorio(Disco& disco, const Directorios& directorios);

void Arrancar(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos, const Directorios& directorios);
