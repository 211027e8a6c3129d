// SPDX-License-Identifier: GPL-3.0-or-later
#include "tarifa.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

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
  if (!PrecioCalculable(*alta) || !PrecioCalculable(*baja)) return std::nullopt;
  return Tarifa{*alta, *baja};
}

bool PrecioCalculable(float precio) {
  // El medidor cuenta los minutos en 32 bits y forma el costo en double antes de guardarlo en float.
  constexpr double kMinutosMaximos = std::numeric_limits<int32_t>::max();
  return std::isfinite(precio) && std::fabs(static_cast<double>(precio)) * kMinutosMaximos <= double{FLT_MAX};
}

namespace {

std::string_view SinBlancos(std::string_view texto) {
  constexpr std::string_view kBlancos = " \t\r\n";
  const std::size_t inicio = texto.find_first_not_of(kBlancos);
  if (inicio == std::string_view::npos) return {};
  return texto.substr(inicio, texto.find_last_not_of(kBlancos) - inicio + 1);
}

// La otra marca decimal o la de miles: quien la escribió pensaba en otra forma de número.
bool TieneOtraMarca(std::string_view texto, const std::string& decimal, const std::string& miles) {
  for (const std::string_view marca : {std::string_view(","), std::string_view("."), std::string_view(miles)}) {
    if (!marca.empty() && marca != decimal && texto.find(marca) != std::string_view::npos) return true;
  }
  return false;
}

std::string NombreMarca(const std::string& marca) {
  if (marca == ",") return "coma decimal";
  if (marca == ".") return "punto decimal";
  return "«" + marca + "» como marca decimal";
}

}  // namespace

std::variant<float, MotivoPrecio> LeerPrecioRespondido(const Regional& regional, std::string_view respuesta) {
  const std::string_view texto = SinBlancos(respuesta);
  if (texto.empty()) return MotivoPrecio::Vacio;
  const std::optional<double> valor = regional.LeerPrecio(texto);
  if (!valor) {
    return TieneOtraMarca(texto, regional.MarcaDecimal(), regional.MarcaMiles()) ? MotivoPrecio::Separador
                                                                                 : MotivoPrecio::NoEsNumero;
  }
  if (*valor < 0) return MotivoPrecio::Negativo;
  if (!(*valor <= double{FLT_MAX})) return MotivoPrecio::Enorme;
  // «-0» es cero, sin signo.
  const float precio = *valor == 0 ? 0.0f : static_cast<float>(*valor);
  if (!PrecioCalculable(precio)) return MotivoPrecio::Enorme;
  // Un número que no es cero pero que en float lo sería: guardado, sería un precio en cero.
  if (precio == 0 && *valor != 0) return MotivoPrecio::Diminuto;
  return precio;
}

std::string TextoMotivo(const Regional& regional, MotivoPrecio motivo) {
  const std::string ejemplo = regional.TextoPrecio(0.0125f);
  switch (motivo) {
    case MotivoPrecio::Vacio: return "No escribió ningún precio. Escríbalo con cifras, por ejemplo " + ejemplo + ".";
    case MotivoPrecio::NoEsNumero:
      return "Lo que escribió no es un número. Escriba el precio con cifras, por ejemplo " + ejemplo + ".";
    case MotivoPrecio::Separador:
      return "El precio se escribe con " + NombreMarca(regional.MarcaDecimal()) +
             " y sin separador de miles, por ejemplo " + ejemplo + ".";
    case MotivoPrecio::Negativo:
      return "El precio no puede ser negativo. Escriba cero o más, por ejemplo " + ejemplo + ".";
    case MotivoPrecio::Enorme:
      return "El precio es demasiado grande: no se podría calcular el costo de una conexión larga. "
             "Escriba uno menor, por ejemplo " +
             ejemplo + ".";
    case MotivoPrecio::Diminuto:
      return "El precio es demasiado chico: se guardaría como cero. Escriba uno mayor, por ejemplo " + ejemplo + ".";
  }
  return {};
}

namespace {

constexpr const char* kTitulo = "Cronotasa";

enum class Fin { Respondida, Cancelada, Terminar };

// Pregunta hasta tener un precio válido; cada vez que vuelve a preguntar dice por qué, y deja lo
// escrito para corregirlo (o la propuesta, si no se escribió nada).
Fin PedirPrecio(Puertos& puertos, const std::string& pregunta, float propuesta, float& precio) {
  const std::string propuestaTexto = puertos.regional.TextoPrecio(propuesta);
  std::string texto = pregunta;
  std::string predeterminado = propuestaTexto;
  for (;;) {
    if (puertos.programa.TerminacionPedida()) return Fin::Terminar;
    const auto respuesta = puertos.dialogos.PedirTexto(texto, "Configurando", predeterminado);
    // El cuadro que se cerró porque el programa termina no es una respuesta.
    if (puertos.programa.TerminacionPedida()) return Fin::Terminar;
    if (!respuesta) return Fin::Cancelada;
    const auto leido = LeerPrecioRespondido(puertos.regional, *respuesta);
    if (const float* valido = std::get_if<float>(&leido)) {
      precio = *valido;
      return Fin::Respondida;
    }
    const MotivoPrecio motivo = std::get<MotivoPrecio>(leido);
    texto = TextoMotivo(puertos.regional, motivo) + "\n\n" + pregunta;
    predeterminado = motivo == MotivoPrecio::Vacio ? propuestaTexto : *respuesta;
  }
}

}  // namespace

RespuestaPrecios PedirPrecios(Puertos& puertos, const Tarifa& propuestas, AlCancelar alCancelar) {
  RespuestaPrecios respuesta;
  const struct {
    const char* pregunta;
    float propuesta;
    float& precio;
  } preguntas[] = {
      {"Ingrese el valor por minuto para la hora alta (IVA incluido):", propuestas.sngPrecioAlta,
       respuesta.tarifa.sngPrecioAlta},
      {"Ingrese el valor por minuto para la hora baja (IVA incluido):", propuestas.sngPrecioBaja,
       respuesta.tarifa.sngPrecioBaja},
  };
  for (const auto& p : preguntas) {
    switch (PedirPrecio(puertos, p.pregunta, p.propuesta, p.precio)) {
      case Fin::Respondida: break;
      case Fin::Cancelada:
        respuesta.fin = RespuestaPrecios::Fin::Cancelada;
        if (alCancelar == AlCancelar::Parar) return respuesta;
        break;
      case Fin::Terminar: respuesta.fin = RespuestaPrecios::Fin::Terminar; return respuesta;
    }
  }
  return respuesta;
}

void CargarTarifa(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos, SinCarpeta sinCarpeta) {
  LecturaArchivo archivo;
  if (sinCarpeta == SinCarpeta::No) {
    archivo = puertos.disco.Leer(estado.strRutaConfig, kMaximoNetCfg);
  } else {
    archivo.resultado = LecturaArchivo::Resultado::NoExiste;
  }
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

  // Cancelar una pregunta cuenta como ningún precio (cero), y la otra se hace igual.
  const RespuestaPrecios respuesta = PedirPrecios(puertos, Tarifa{0.0125f, 0.0118f}, AlCancelar::PreguntarLaOtra);
  if (respuesta.fin == RespuestaPrecios::Fin::Terminar) return;
  estado.tarifa = respuesta.tarifa;

  if (estado.tarifa.sngPrecioAlta == 0 || estado.tarifa.sngPrecioBaja == 0) {
    puertos.dialogos.MostrarMensaje("Debe configurar los precios antes de poder conectar", Botones::Aceptar,
                                    Icono::Ninguno, kTitulo);
    vista.DeshabilitarConectar();
    return;
  }
  const auto motivo = puertos.disco.Reemplazar(estado.strRutaConfig, TextoTarifa(estado.tarifa));
  if (motivo && sinCarpeta == SinCarpeta::No) {
    // Los precios valen igual para esta ejecución; el usuario sabe que la próxima vez se le preguntarán.
    puertos.dialogos.MostrarMensaje("No se pudo guardar la tarifa en " + estado.strRutaConfig + ": " + *motivo,
                                    Botones::Aceptar, Icono::Exclamacion, kTitulo);
  }
}

void CambiarPrecios(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos) {
  // Una conexión medida se cobra entera con los precios con que empezó.
  if (puertos.temporizador.EstaActivo()) return;
  const RespuestaPrecios respuesta = PedirPrecios(puertos, estado.tarifa, AlCancelar::Parar);
  if (respuesta.fin != RespuestaPrecios::Fin::Respondidas) return;
  const Tarifa& nueva = respuesta.tarifa;

  if (nueva.sngPrecioAlta == 0 || nueva.sngPrecioBaja == 0) {
    estado.tarifa = nueva;
    puertos.dialogos.MostrarMensaje("Debe configurar los precios antes de poder conectar", Botones::Aceptar,
                                    Icono::Ninguno, kTitulo);
    vista.DeshabilitarConectar();
    return;
  }
  // Primero el archivo: si no se puede guardar, ni los precios del programa ni net.cfg cambian.
  if (const auto motivo = puertos.disco.Reemplazar(estado.strRutaConfig, TextoTarifa(nueva))) {
    puertos.dialogos.MostrarMensaje("No se pudo guardar la tarifa en " + estado.strRutaConfig + ": " + *motivo +
                                        ". Siguen valiendo los precios anteriores.",
                                    Botones::Aceptar, Icono::Exclamacion, kTitulo);
    return;
  }
  estado.tarifa = nueva;
  vista.HabilitarConectar();
}
