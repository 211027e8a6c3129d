// SPDX-License-Identifier: GPL-3.0-or-later
#include "arranque.h"

#include <filesystem>

#include "estado.h"
#include "opciones.h"
#include "puertos.h"
#include "tarifa.h"
#include "vista.h"

std::string UnirRuta(const std::string& directorio, const std::string& nombre, char separador) {
  return directorio + separador + nombre;
}

std::string ElegirDirectorio(Disco& disco, const Directorios& directorios) {
  const char separador = static_cast<char>(std::filesystem::path::preferred_separator);
  const std::string& programa = directorios.programa;
  if (directorios.datos.empty() || disco.Existe(UnirRuta(programa, "net.cfg", separador)) ||
      disco.Existe(UnirRuta(programa, "activity.log", separador)) ||
      (!directorios.instalado && disco.PuedeEscribirEn(programa))) {
    return programa;
  }
  // Instalado, o en una carpeta donde no se puede escribir: los datos van a la del usuario. Si no
  // se la puede crear, cada escritura posterior lo dirá con su motivo.
  static_cast<void>(disco.CrearDirectorio(directorios.datos));
  return directorios.datos;
}

void Arrancar(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos, const Directorios& directorios) {
  const char separador = static_cast<char>(std::filesystem::path::preferred_separator);
  const std::string directorio = ElegirDirectorio(puertos.disco, directorios);
  estado.strRutaConfig = UnirRuta(directorio, "net.cfg", separador);
  estado.strRutaRegistro = UnirRuta(directorio, "activity.log", separador);
  estado.strRutaHorario = UnirRuta(directorio, "horario.cfg", separador);
  estado.strRutaLimite = UnirRuta(directorio, "limite.cfg", separador);
  CargarTarifa(estado, vista, puertos);
  // Un pedido de terminar durante las preguntas: la ventana no llega a mostrarse.
  if (puertos.programa.TerminacionPedida()) return;
  CargarOpciones(estado, puertos);
  if (puertos.programa.TerminacionPedida()) return;
  // Solo aquí: un registro creado más tarde no habilita el informe hasta el próximo arranque.
  if (!puertos.disco.Existe(estado.strRutaRegistro)) vista.DeshabilitarInforme();
  vista.CentrarEnPantalla();
  vista.ColocarIcono();
}
