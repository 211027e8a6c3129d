// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "fecha.h"
#include "registro.h"

class Regional;

// Una suma de centavos de 256 bits con signo (en complemento a dos): alcanza para sumar, al centavo,
// cualquier cantidad de importes float, aun los más grandes, de unos 135 bits cada uno.
class SumaAncha {
 public:
  void Sumar(std::int64_t centavos);
  // Los centavos del importe tal como se muestra, con dos decimales.
  void SumarImporte(float importe);
  void Sumar(const SumaAncha& otra);
  bool Negativa() const { return (partes_.back() >> 31) != 0; }
  // El valor absoluto en decimal, sin ceros a la izquierda («0» si es cero).
  std::string Cifras() const;
  double Aproximada() const;

  friend bool operator==(const SumaAncha&, const SumaAncha&) = default;

 private:
  void SumarMagnitud(std::uint64_t valor, int desplazamiento, bool negativo);
  std::array<std::uint32_t, 8> partes_{};  // de la menos significativa a la más
};

// Una cifra del informe: la suma exacta, en centavos enteros, de los importes que muestran sus filas.
// Casi siempre cabe en 64 bits (hasta 92 billones) y está en `centavos`; si no, sigue exacta en `ancha`.
struct CifraGasto {
  std::int64_t centavos = 0;  // mientras cabeEn64
  bool cabeEn64 = true;
  double aproximada = 0;  // en centavos; la misma suma en double, siempre: la altura de una barra
  SumaAncha ancha;        // cuando no cabe en 64 bits

  friend bool operator==(const CifraGasto&, const CifraGasto&) = default;
};

struct ResumenGasto {
  CifraGasto curGastoDiario;
  CifraGasto curGastoSemanal;
  CifraGasto curGastoMensual;
  CifraGasto curGastoTotal;

  friend bool operator==(const ResumenGasto&, const ResumenGasto&) = default;
};

// Suma a la cifra un importe tal como se muestra, con dos decimales, vigilando que no se pase.
void SumarImporte(CifraGasto& cifra, float importe);
// Suma a la cifra otra cifra, igual de exacta.
void SumarCifra(CifraGasto& cifra, const CifraGasto& otra);

// Las cifras del informe: cada fila suma su importe tal como se muestra, con dos decimales.
ResumenGasto ResumirGastos(std::span<const RegistroSesion> filas, FechaHora ahora);
// Las mismas cifras de dos listas seguidas, como si fueran una sola.
ResumenGasto ResumirGastos(std::span<const RegistroSesion> primeras, std::span<const RegistroSesion> siguientes,
                           FechaHora ahora);

// "$ " y la cifra entera, al centavo, con la configuración regional, como los importes de las filas.
std::string TextoCifra(const CifraGasto& cifra, const Regional& regional);
