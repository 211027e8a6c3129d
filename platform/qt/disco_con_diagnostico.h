// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "puertos.h"

// Los archivos de otro Disco, contando en cronotasa.registro cada lectura y escritura y, sobre
// todo, cada una que falló y por qué.
class DiscoConDiagnostico final : public Disco {
 public:
  explicit DiscoConDiagnostico(Disco& disco) : disco_(disco) {}

  bool Existe(const std::string& ruta) override;
  LecturaArchivo Leer(const std::string& ruta, std::size_t maximo) override;
  LecturaArchivo LeerPorPartes(const std::string& ruta, std::uint64_t maximo, ReceptorDeArchivo& receptor) override;
  std::optional<std::string> AgregarLinea(const std::string& ruta, std::string_view linea) override;
  std::optional<std::string> Reemplazar(const std::string& ruta, std::string_view contenido) override;
  bool PuedeEscribirEn(const std::string& directorio) override;
  std::optional<std::string> CrearDirectorio(const std::string& directorio) override;

 private:
  Disco& disco_;
};
