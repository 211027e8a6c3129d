// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Números de los archivos: punto decimal sea cual sea la configuración regional, sin
// agrupación ni exponente, y con las cifras justas para devolver el mismo float al leerlo.
std::string TextoDecimalArchivo(float valor);
void AgregarDecimalArchivo(std::string& destino, float valor);

// Acepta ".15" y "0.15", signo menos y exponente; rechaza lo que no sea un número finito.
std::optional<float> LeerDecimalArchivo(std::string_view texto);
// Lo mismo al comienzo de [cursor, fin), hasta donde termina el número; deja el cursor ahí.
std::optional<float> LeerDecimalArchivoEn(const char*& cursor, const char* fin);

// El importe tal como lo muestra el informe (dos decimales) vuelto a leer como número: lo
// que el resumen suma. Los separadores regionales no cambian el valor, así que no hacen falta.
float ImporteMostrado(float importe);

// Los centavos de ese mismo importe mostrado, enteros; nada si no caben en 64 bits (más de 92
// billones) o no es un número.
std::optional<std::int64_t> CentavosMostrados(float importe);
