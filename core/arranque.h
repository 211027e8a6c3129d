// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

struct EstadoSesion;
class VistaPrincipal;
class CopiaUnica;
class Dialogos;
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

// La carpeta de net.cfg y activity.log, y por qué no se la pudo crear si no existía.
struct DirectorioDeDatos {
  std::string ruta;
  std::optional<std::string> motivo;
};

// Dónde viven net.cfg y activity.log: junto al programa si ya están ahí, o si se puede escribir
// ahí y no es la carpeta de instalación; si no, en la de datos del usuario, que se crea si falta.
DirectorioDeDatos ElegirDirectorio(Disco& disco, const Directorios& directorios);

// Lo primero del arranque, antes de preguntar, leer o marcar: si otra copia ya usa los archivos de
// `directorio`, esta no sigue. Devuelve entonces con qué estado termina: 0 si la otra mostró su
// ventana; 1, después de decirlo, si la otra no responde. Nada: esta copia sigue.
std::optional<int> OcuparDirectorio(CopiaUnica& copia, Dialogos& dialogos, const std::string& directorio);

// El arranque en la carpeta ya elegida; con Directorios, la elige antes.
void Arrancar(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos, const DirectorioDeDatos& directorio);
void Arrancar(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos, const Directorios& directorios);
