// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

// Lo que los lectores de net.cfg y de activity.log aceptan por igual alrededor de los campos.
inline bool EsBlanco(char c) { return c == ' ' || c == '\t'; }

// Un editor de Windows puede haberle puesto al archivo la marca de UTF-8 al guardarlo.
inline void SaltarMarcaUtf8(std::string_view& texto) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (texto.substr(0, kBom.size()) == kBom) texto.remove_prefix(kBom.size());
}
