// SPDX-License-Identifier: GPL-3.0-or-later
#include "fecha.h"

using namespace std::chrono;

// Converts local date-times, kept in whole seconds, to and from the '#'-delimited text of the
// files. Writing appends to the caller's string. Reading goes by fixed positions: LeerFechaArchivo
// hands the field to LeerFechaArchivoEn, which takes the day from LeerDiaArchivo and the time from
// LeerHoraArchivo and moves the cursor only when both are valid. LeerDiaArchivo and LeerMesArchivo
// get a bare pointer, so their callers must guarantee ten and eight readable characters.
FechaHora CrearFechaHora(int anio, unsigned mes, unsigned dia, int horas, int minutos, int segundos) {
  return local_days{year{anio} / month{mes} / day{dia}} + hours{horas} + minutes{minutos} + seconds{segundos};
}

namespace {

// Digits come out lowest first, so they wait in the buffer and are pushed in reverse. ancho is a
// minimum: 7 with width 2 gives "07", and a longer number isn't cut. valor must not be negative.
void AgregarCifras(std::string& destino, long valor, int ancho) {
  char cifras[12];
  int n = 0;
  do {
    cifras[n++] = static_cast<char>('0' + valor % 10);
    valor /= 10;
  } while (valor > 0 || n < ancho);
  while (n > 0) destino.push_back(cifras[--n]);
}

}  // namespace

void AgregarFechaArchivo(std::string& destino, FechaHora fecha) {
  // floor rounds towards the past, so the remainder stays between 0 and 86399 before 1970 too.
  const local_days dia = floor<days>(fecha);
  const year_month_day ymd{dia};
  const long resto = (fecha - dia).count();
  destino.push_back('#');
  AgregarCifras(destino, static_cast<int>(ymd.year()), 4);
  destino.push_back('-');
  AgregarCifras(destino, static_cast<unsigned>(ymd.month()), 2);
  destino.push_back('-');
  AgregarCifras(destino, static_cast<unsigned>(ymd.day()), 2);
  if (resto != 0) {
    destino.push_back(' ');
    AgregarCifras(destino, resto / 3600, 2);
    destino.push_back(':');
    // 3725 seconds come out as 01:02:05: 62 minutes in all, less the full hour.
    AgregarCifras(destino, resto / 60 % 60, 2);
    destino.push_back(':');
    AgregarCifras(destino, resto % 60, 2);
  }
  destino.push_back('#');
}

std::string TextoFechaArchivo(FechaHora fecha) {
  std::string texto;
  AgregarFechaArchivo(texto, fecha);
  return texto;
}

std::optional<FechaHora> LeerFechaArchivo(std::string_view campo) {
  const char* p = campo.data();
  const char* fin = p + campo.size();
  const auto fecha = LeerFechaArchivoEn(p, fin);
  // The cursor must end exactly at the end of the field; text after the closing '#' makes it
  // invalid.
  if (!fecha || p != fin) return std::nullopt;
  return fecha;
}

namespace {

// Dos cifras en p[0] y p[1], sin ramas por cifra: el lector del informe lee millones de fechas.
inline int DosCifras(const char* p, unsigned& malas) {
  // A character below '0' wraps round to a huge unsigned value, so the single test against 9
  // catches both sides. The result means nothing until the caller has checked malas.
  const unsigned a = static_cast<unsigned char>(p[0]) - unsigned{'0'};
  const unsigned b = static_cast<unsigned char>(p[1]) - unsigned{'0'};
  malas |= static_cast<unsigned>(a > 9) | static_cast<unsigned>(b > 9);
  return static_cast<int>(a * 10 + b);
}

inline bool EsBisiesto(int anio) { return anio % 4 == 0 && (anio % 100 != 0 || anio % 400 == 0); }

// Días desde 1970-01-01 del calendario gregoriano proléptico (el algoritmo de H. Hinnant), para los
// años de cuatro cifras; sin signo, las divisiones por constantes quedan en multiplicaciones.
inline long DiasDesdeCivil(int anio, int mes, int dia) {
  // January and February count as the end of the previous year, which puts the leap day last.
  const unsigned a = static_cast<unsigned>(anio + 400 - (mes <= 2));  // de 399 a 10399: nunca negativo
  const unsigned era = a / 400;
  const unsigned anioDeEra = a - era * 400;
  const unsigned m = static_cast<unsigned>(mes > 2 ? mes - 3 : mes + 9);
  const unsigned diaDelAnio = (153 * m + 2) / 5 + static_cast<unsigned>(dia) - 1;
  const unsigned diaDeEra = anioDeEra * 365 + anioDeEra / 4 - anioDeEra / 100 + diaDelAnio;
  // For 1970-01-01, era is 5 and diaDeEra 135080: 4 * 146097 + 135080 - 719468 gives 0.
  return (static_cast<long>(era) - 1) * 146097 + static_cast<long>(diaDeEra) - 719468;
}

}  // namespace

std::optional<long> LeerDiaArchivo(const char* p) {
  if (p[4] != '-' || p[7] != '-') return std::nullopt;
  unsigned malas = 0;
  const int anio = DosCifras(p, malas) * 100 + DosCifras(p + 2, malas);
  const int mes = DosCifras(p + 5, malas);
  const int dia = DosCifras(p + 8, malas);
  if (malas) return std::nullopt;
  static constexpr int kDiasDelMes[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mes < 1 || mes > 12 || dia < 1 || dia > kDiasDelMes[mes - 1] + (mes == 2 && EsBisiesto(anio) ? 1 : 0)) {
    return std::nullopt;
  }
  return DiasDesdeCivil(anio, mes, dia);
}

std::optional<MesArchivo> LeerMesArchivo(const char* p) {
  if (p[4] != '-' || p[7] != '-') return std::nullopt;
  unsigned malas = 0;
  const int anio = DosCifras(p, malas) * 100 + DosCifras(p + 2, malas);
  const int mes = DosCifras(p + 5, malas);
  if (malas || mes < 1 || mes > 12) return std::nullopt;
  static constexpr unsigned kDiasDelMes[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return MesArchivo{DiasDesdeCivil(anio, mes, 1), kDiasDelMes[mes - 1] + (mes == 2 && EsBisiesto(anio) ? 1 : 0)};
}

std::optional<FechaHora> LeerFechaArchivoEn(const char*& cursor, const char* fin) {
  // "#aaaa-mm-dd#" tiene 12 caracteres; con la hora, 21.
  const char* p = cursor;
  // Twelve characters cover the ten that LeerDiaArchivo reads and p[11], looked at below.
  if (fin - p < 12 || p[0] != '#') return std::nullopt;
  const auto dias = LeerDiaArchivo(p + 1);
  if (!dias) return std::nullopt;
  long segundos = 0;
  if (p[11] == '#') {
    cursor = p + 12;
  } else {
    if (fin - p < 21 || p[11] != ' ' || p[20] != '#') return std::nullopt;
    const auto hora = LeerHoraArchivo(p + 12);
    if (!hora) return std::nullopt;
    segundos = *hora;
    cursor = p + 21;
  }
  // En 64 bits: en Windows long tiene 32 y se desbordaría pasado 2038.
  return FechaHora{seconds{seconds::rep{*dias} * 86400 + segundos}};
}

int DiasCalendario(FechaHora desde, FechaHora hasta) {
  return static_cast<int>((floor<days>(hasta) - floor<days>(desde)).count());
}
