// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

// La única línea de net.cfg, con su CR LF.
std::string TextoTarifa(const Tarifa& tarifa);

// Lee los dos primeros campos de net.cfg; lo que sigue al segundo se ignora.
std::optional<Tarifa> LeerTextoTarifa(std::string_view texto);

// Paso 2 del arranque: lee net.cfg o pregunta los precios y los guarda.
void CargarTarifa(EstadoSesion& estado, VistaPrincipal& vista, Puertos& puertos);
