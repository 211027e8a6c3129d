// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct EstadoSesion;
class VistaPrincipal;
struct Puertos;

// Precios por minuto, IVA incluido; solo el de hora alta entra en el costo.
struct Tarifa {
  float sngPrecioAlta = 0;
  float sngPrecioBaja = 0;
};

// Lo que se lee de net.cfg: su línea tiene unos 15 bytes; lo que siga no se mira.
constexpr std::size_t kMaximoNetCfg = 4096;

// La única línea de net.cfg, con su CR LF.
std::string TextoTarifa(const Tarifa& tarifa);

// Lee los dos primeros campos de net.cfg; lo que sigue al segundo se ignora.
std::optional<Tarifa> LeerTextoTarifa(std::string_view texto);

// Paso 2 del arranque: lee net.cfg o pregunta los precios y los guarda.
void CargarTarifa(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos);
