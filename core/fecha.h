#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// Fecha y hora local del reloj del sistema, al segundo, sin zona horaria.
using FechaHora = std::chrono::local_seconds;

FechaHora CrearFechaHora(int anio, unsigned mes, unsigned dia, int horas = 0, int minutos = 0,
                         int segundos = 0);

// Forma de los archivos: "#aaaa-mm-dd hh:mm:ss#", o "#aaaa-mm-dd#" a medianoche exacta.
std::string TextoFechaArchivo(FechaHora fecha);
void AgregarFechaArchivo(std::string& destino, FechaHora fecha);

// Lee un campo entre '#' de la forma anterior; rechaza fechas de calendario imposibles.
std::optional<FechaHora> LeerFechaArchivo(std::string_view campo);
// Lo mismo al comienzo de [cursor, fin); deja el cursor detrás del '#' de cierre.
std::optional<FechaHora> LeerFechaArchivoEn(const char*& cursor, const char* fin);

// Medianoches que hay entre las dos fechas: negativo si `hasta` es de un día anterior.
int DiasCalendario(FechaHora desde, FechaHora hasta);
