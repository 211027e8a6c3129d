// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "puertos.h"

// Los archivos de datos sobre las llamadas POSIX: una sola write(2) con O_APPEND y fsync; net.cfg
// escrito aparte y puesto en su lugar con rename(2).
class DiscoPosix final : public Disco {
 public:
  bool Existe(const std::string& ruta) override;
  LecturaArchivo Leer(const std::string& ruta, std::size_t maximo) override;
  LecturaArchivo LeerPorPartes(const std::string& ruta, std::uint64_t maximo, ReceptorDeArchivo& receptor) override;
  std::optional<std::string> AgregarLinea(const std::string& ruta, std::string_view linea) override;
  std::optional<std::string> Reemplazar(const std::string& ruta, std::string_view contenido) override;
  bool PuedeEscribirEn(const std::string& directorio) override;
  std::optional<std::string> CrearDirectorio(const std::string& directorio) override;
};

// El motivo de un error del sistema, en castellano para los casos comunes.
std::string MotivoDelSistema(int numeroError);
// Por qué no se usa algo que no es un archivo común, según su tipo (st_mode).
std::string MotivoNoEsArchivo(unsigned modo);
