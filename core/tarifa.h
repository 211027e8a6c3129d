// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct EstadoSesion;
class VistaPrincipal;
class Regional;
struct Puertos;

// Precios por minuto, IVA incluido; el de hora baja solo entra en el costo con horario.cfg.
struct Tarifa {
  float sngPrecioAlta = 0;
  float sngPrecioBaja = 0;
};

// Lo que se lee de net.cfg: su línea tiene unos 15 bytes; lo que siga no se mira.
constexpr std::size_t kMaximoNetCfg = 4096;

// La única línea de net.cfg, con su CR LF.
std::string TextoTarifa(const Tarifa& tarifa);

// Lee los dos primeros campos de net.cfg; lo que sigue al segundo se ignora. Un precio con el que
// el costo no se podría calcular hace ilegible el archivo.
std::optional<Tarifa> LeerTextoTarifa(std::string_view texto);

// Si el costo de la conexión más larga que cuenta el medidor sigue siendo un número finito.
bool PrecioCalculable(float precio);

// Por qué una respuesta a la pregunta de un precio no vale.
enum class MotivoPrecio { Vacio, NoEsNumero, Separador, Negativo, Enorme, Diminuto };

// Una respuesta leída según la configuración regional: el precio, o por qué no vale.
std::variant<float, MotivoPrecio> LeerPrecioRespondido(const Regional& regional, std::string_view respuesta);

// El porqué, en castellano y con un ejemplo en la forma del usuario; va delante de la pregunta repetida.
std::string TextoMotivo(const Regional& regional, MotivoPrecio motivo);

enum class AlCancelar { PreguntarLaOtra, Parar };

struct RespuestaPrecios {
  enum class Fin { Respondidas, Cancelada, Terminar };
  Fin fin = Fin::Respondidas;
  Tarifa tarifa;  // lo respondido; un precio cancelado o no preguntado queda en cero
};

// Pregunta ambos precios proponiendo `propuestas`, repite con su porqué; corta si se pide terminar.
RespuestaPrecios PedirPrecios(Puertos& puertos, const Tarifa& propuestas, AlCancelar alCancelar);

// "Cambiar precios…", solo sin una conexión medida: las dos preguntas con los precios de ahora
// propuestos. Cancelar cualquiera deja todo como estaba. Con un precio en cero, lo mismo que al
// arrancar: el aviso, "Conectar" apagado y nada guardado. Con precios válidos se guardan en net.cfg
// y "Conectar" vuelve a responder; si no se pueden guardar, se dice por qué y siguen los de antes.
void CambiarPrecios(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos);

// Si la carpeta de net.cfg no se pudo crear, cosa que el arranque ya dijo.
enum class SinCarpeta { No, Dicho };

// Paso 2 del arranque: lee net.cfg o pregunta los precios y los guarda. Si se pide terminar
// mientras pregunta, vuelve sin guardar nada. Sin carpeta, net.cfg no existe: se pregunta sin
// avisar de un archivo dañado, y si no se puede guardar no se lo repite.
void CargarTarifa(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos,
                  SinCarpeta sinCarpeta = SinCarpeta::No);
