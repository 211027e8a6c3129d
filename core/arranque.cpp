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

DirectorioDeDatos ElegirDirectorio(Disco& disco, const Directorios& directorios) {
  const char separador = static_cast<char>(std::filesystem::path::preferred_separator);
  const std::string& programa = directorios.programa;
  if (directorios.datos.empty() || disco.Existe(UnirRuta(programa, "net.cfg", separador)) ||
      disco.Existe(UnirRuta(programa, "activity.log", separador)) ||
      (!directorios.instalado && disco.PuedeEscribirEn(programa))) {
    return {programa, std::nullopt};
  }
  // Instalado, o en una carpeta donde no se puede escribir: los datos van a la del usuario.
  return {directorios.datos, disco.CrearDirectorio(directorios.datos)};
}

std::optional<int> OcuparDirectorio(CopiaUnica& copia, Dialogos& dialogos, const std::string& directorio) {
  switch (copia.Ocupar(directorio)) {
    case CopiaUnica::Resultado::Primera: return std::nullopt;
    case CopiaUnica::Resultado::Entregada: return 0;
    case CopiaUnica::Resultado::NoResponde:
      // Esperar más no sirve: una copia detenida puede no volver nunca, y dos no deben medir.
      dialogos.MostrarMensaje("Cronotasa ya está abierto con los archivos de " + directorio +
                                  ", pero esa copia no responde. Espere a que responda o termínela, y vuelva a "
                                  "abrir Cronotasa.",
                              Botones::Aceptar, Icono::Exclamacion, "Cronotasa");
      return 1;
  }
  return 1;
}

void Arrancar(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos, const Directorios& directorios) {
  Arrancar(estado, vista, puertos, ElegirDirectorio(puertos.disco, directorios));
}

void Arrancar(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos, const DirectorioDeDatos& directorio) {
  const char separador = static_cast<char>(std::filesystem::path::preferred_separator);
  estado.strRutaConfig = UnirRuta(directorio.ruta, "net.cfg", separador);
  estado.strRutaRegistro = UnirRuta(directorio.ruta, "activity.log", separador);
  estado.strRutaHorario = UnirRuta(directorio.ruta, "horario.cfg", separador);
  estado.strRutaLimite = UnirRuta(directorio.ruta, "limite.cfg", separador);
  if (directorio.motivo) {
    // Dicho una vez aquí, con su causa: lo que después no se pueda leer o guardar ahí no se repite.
    puertos.dialogos.MostrarMensaje("No se pudo crear la carpeta de datos " + directorio.ruta + ": " +
                                        *directorio.motivo +
                                        ". Los precios que ingrese valdrán solo mientras el programa siga "
                                        "abierto, y las conexiones no se podrán guardar.",
                                    Botones::Aceptar, Icono::Exclamacion, "Cronotasa");
    if (puertos.programa.TerminacionPedida()) return;
  }
  CargarTarifa(estado, vista, puertos, directorio.motivo ? SinCarpeta::Dicho : SinCarpeta::No);
  // Un pedido de terminar durante las preguntas: la ventana no llega a mostrarse.
  if (puertos.programa.TerminacionPedida()) return;
  // Sin carpeta no hay archivos opcionales que leer: sin ellos, todo sigue como siempre.
  if (!directorio.motivo) CargarOpciones(estado, puertos);
  if (puertos.programa.TerminacionPedida()) return;
  // Solo aquí: un registro creado más tarde no habilita el informe hasta el próximo arranque.
  if (!puertos.disco.Existe(estado.strRutaRegistro)) vista.DeshabilitarInforme();
  vista.CentrarEnPantalla();
  vista.ColocarIcono();
}
