// SPDX-License-Identifier: GPL-3.0-or-later
#include "tarifa.h"

#include <cmath>

#include "estado.h"
#include "numero.h"
#include "puertos.h"
#include "texto_archivo.h"
#include "vista.h"

std::string TextoTarifa(const Tarifa& tarifa) {
  std::string texto;
  AgregarDecimalArchivo(texto, tarifa.sngPrecioAlta);
  texto.push_back(',');
  AgregarDecimalArchivo(texto, tarifa.sngPrecioBaja);
  texto += "\r\n";
  return texto;
}

namespace {

// Un campo: blancos delante, termina en una coma o en el fin de la línea.
std::optional<float> LeerCampo(std::string_view texto, std::size_t& pos, bool& terminoEnComa) {
  while (pos < texto.size() && EsBlanco(texto[pos])) ++pos;
  const std::size_t inicio = pos;
  while (pos < texto.size() && texto[pos] != ',' && texto[pos] != '\r' && texto[pos] != '\n') ++pos;
  std::size_t fin = pos;
  while (fin > inicio && EsBlanco(texto[fin - 1])) --fin;
  terminoEnComa = pos < texto.size() && texto[pos] == ',';
  if (terminoEnComa) ++pos;
  return LeerDecimalArchivo(texto.substr(inicio, fin - inicio));
}

}  // namespace

std::optional<Tarifa> LeerTextoTarifa(std::string_view texto) {
  SaltarMarcaUtf8(texto);
  std::size_t pos = 0;
  bool coma = false;
  const auto alta = LeerCampo(texto, pos, coma);
  if (!alta || !coma) return std::nullopt;
  const auto baja = LeerCampo(texto, pos, coma);
  if (!baja) return std::nullopt;
  return Tarifa{*alta, *baja};
}

namespace {

constexpr const char* kTitulo = "Cronotasa";

// Pregunta hasta tener un número no negativo; cancelar cuenta como ningún precio (cero).
float PedirPrecio(Puertos& puertos, const std::string& pregunta, std::string predeterminado) {
  for (;;) {
    const auto respuesta = puertos.dialogos.PedirTexto(pregunta, "Configurando", predeterminado);
    if (!respuesta) return 0;
    const auto precio = puertos.regional.LeerNumero(*respuesta);
    if (precio && std::isfinite(*precio) && *precio >= 0) return *precio;
    predeterminado = *respuesta;
  }
}

}  // namespace

void CargarTarifa(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos) {
  const LecturaArchivo archivo = puertos.disco.Leer(estado.strRutaConfig, kMaximoNetCfg);
  // Solo cuenta la primera línea: si ni ella entra en lo leído, el archivo no es un net.cfg.
  const bool lineaEntera = !archivo.cortado || archivo.contenido.find_first_of("\r\n") != std::string::npos;
  if (archivo.resultado == LecturaArchivo::Resultado::Leido && lineaEntera) {
    if (const auto tarifa = LeerTextoTarifa(archivo.contenido)) {
      estado.tarifa = *tarifa;
      return;
    }
  }
  if (archivo.resultado != LecturaArchivo::Resultado::NoExiste) {
    puertos.dialogos.MostrarMensaje(
        "El archivo de tarifas net.cfg está dañado o no se puede leer. Ingrese los precios nuevamente.",
        Botones::Aceptar, Icono::Exclamacion, kTitulo);
  }

  estado.tarifa.sngPrecioAlta =
      PedirPrecio(puertos, "Ingrese el valor por minuto para la hora alta (IVA incluido):", "0,0125");
  estado.tarifa.sngPrecioBaja =
      PedirPrecio(puertos, "Ingrese el valor por minuto para la hora baja (IVA incluido):", "0,0118");

  if (estado.tarifa.sngPrecioAlta == 0 || estado.tarifa.sngPrecioBaja == 0) {
    puertos.dialogos.MostrarMensaje("Debe configurar los precios antes de poder conectar", Botones::Aceptar,
                                    Icono::Ninguno, kTitulo);
    vista.DeshabilitarConectar();
    return;
  }
  if (const auto motivo = puertos.disco.Reemplazar(estado.strRutaConfig, TextoTarifa(estado.tarifa))) {
    // Los precios valen igual para esta ejecución; el usuario sabe que la próxima vez se le preguntarán.
    puertos.dialogos.MostrarMensaje("No se pudo guardar la tarifa en " + estado.strRutaConfig + ": " + *motivo,
                                    Botones::Aceptar, Icono::Exclamacion, kTitulo);
  }
}
