// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "puertos.h"

// Los archivos de datos sobre Win32: rutas UTF-8 pasadas a UTF-16, una sola WriteFile con
// FILE_APPEND_DATA y FlushFileBuffers; net.cfg escrito aparte y puesto en su lugar con MoveFileExW.
class DiscoWindows final : public Disco {
 public:
  bool Existe(const std::string& ruta) override;
  LecturaArchivo Leer(const std::string& ruta, std::size_t maximo) override;
  LecturaArchivo LeerPorPartes(const std::string& ruta, std::uint64_t maximo, ReceptorDeArchivo& receptor) override;
  std::optional<std::string> AgregarLinea(const std::string& ruta, std::string_view linea) override;
  std::optional<std::string> Reemplazar(const std::string& ruta, std::string_view contenido) override;
  bool PuedeEscribirEn(const std::string& directorio) override;
  std::optional<std::string> CrearDirectorio(const std::string& directorio) override;
};

// Cuánto espera un registro, en milisegundos, a que otro programa suelte activity.log.
inline constexpr int kEsperaPorOtroPrograma = 3000;

// El motivo de un error de Win32 (GetLastError), en castellano.
std::string MotivoDeWindows(unsigned long codigo);
