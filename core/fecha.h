// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

// Fecha y hora local del reloj del sistema, al segundo, sin zona horaria.
using FechaHora = std::chrono::local_seconds;

FechaHora CrearFechaHora(int anio, unsigned mes, unsigned dia, int horas = 0, int minutos = 0, int segundos = 0);

// Forma de los archivos: "#aaaa-mm-dd hh:mm:ss#", o "#aaaa-mm-dd#" a medianoche exacta.
std::string TextoFechaArchivo(FechaHora fecha);
void AgregarFechaArchivo(std::string& destino, FechaHora fecha);

// Lee un campo entre '#' de la forma anterior; rechaza fechas de calendario imposibles.
std::optional<FechaHora> LeerFechaArchivo(std::string_view campo);
// Lo mismo al comienzo de [cursor, fin); deja el cursor detrás del '#' de cierre.
std::optional<FechaHora> LeerFechaArchivoEn(const char*& cursor, const char* fin);

// Las piezas de esa forma: los días desde 1970-01-01 de "aaaa-mm-dd" y los segundos desde la
// medianoche de "hh:mm:ss", cada una en los caracteres que empiezan en p; nada si no lo son.
std::optional<long> LeerDiaArchivo(const char* p);

// El mes de "aaaa-mm-" en los ocho caracteres que empiezan en p: los días desde 1970-01-01 hasta su
// primer día, y cuántos días tiene; nada si no lo es. Un día de ese mes es primero + dia - 1.
struct MesArchivo {
  long primero = 0;
  unsigned dias = 0;
};
std::optional<MesArchivo> LeerMesArchivo(const char* p);
inline std::optional<long> LeerHoraArchivo(const char* p);

// Medianoches que hay entre las dos fechas: negativo si `hasta` es de un día anterior.
int DiasCalendario(FechaHora desde, FechaHora hasta);

inline std::optional<long> LeerHoraArchivo(const char* p) {
  // Las ocho letras de una vez, la primera en el byte bajo: los dos ':' en su lugar y las seis
  // cifras entre '0' y '9'.
  uint64_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&x, p, sizeof x);
  } else {
    for (int i = 7; i >= 0; --i) x = (x << 8) | static_cast<unsigned char>(p[i]);
  }
  constexpr uint64_t kDosPuntos = 0x0000FF0000FF0000;
  constexpr uint64_t kAltas = 0xF0F000F0F000F0F0;
  constexpr uint64_t kCeros = 0x3030003030003030;
  if ((x & kDosPuntos) != 0x00003A00003A0000 || (x & kAltas) != kCeros ||
      ((x + 0x0606000606000606) & kAltas) != kCeros) {
    return std::nullopt;
  }
  const uint64_t cifras = x & 0x0F0F000F0F000F0F;
  const uint64_t pares = cifras * 10 + (cifras >> 8);  // en el primer byte de cada par, su valor
  const long h = static_cast<long>(pares & 0xFF);
  const long m = static_cast<long>((pares >> 24) & 0xFF);
  const long s = static_cast<long>((pares >> 48) & 0xFF);
  if (h > 23 || m > 59 || s > 59) return std::nullopt;
  return h * 3600 + m * 60 + s;
}
