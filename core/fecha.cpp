#include "fecha.h"

using namespace std::chrono;

FechaHora CrearFechaHora(int anio, unsigned mes, unsigned dia, int horas, int minutos, int segundos) {
  return local_days{year{anio} / month{mes} / day{dia}} + hours{horas} + minutes{minutos} +
         seconds{segundos};
}

namespace {

void AgregarCifras(std::string& destino, long valor, int ancho) {
  char cifras[12];
  int n = 0;
  do {
    cifras[n++] = static_cast<char>('0' + valor % 10);
    valor /= 10;
  } while (valor > 0 || n < ancho);
  while (n > 0) destino.push_back(cifras[--n]);
}

// Lee exactamente `ancho` cifras desde `pos`.
bool LeerCifras(std::string_view texto, std::size_t pos, std::size_t ancho, int& valor) {
  if (pos + ancho > texto.size()) return false;
  valor = 0;
  for (std::size_t i = pos; i < pos + ancho; ++i) {
    const char c = texto[i];
    if (c < '0' || c > '9') return false;
    valor = valor * 10 + (c - '0');
  }
  return true;
}

}  // namespace

void AgregarFechaArchivo(std::string& destino, FechaHora fecha) {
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
  // "#aaaa-mm-dd#" tiene 12 caracteres; con la hora, 21.
  if ((campo.size() != 12 && campo.size() != 21) || campo.front() != '#' || campo.back() != '#') {
    return std::nullopt;
  }
  int anio, mes, dia;
  if (!LeerCifras(campo, 1, 4, anio) || campo[5] != '-' || !LeerCifras(campo, 6, 2, mes) ||
      campo[8] != '-' || !LeerCifras(campo, 9, 2, dia)) {
    return std::nullopt;
  }
  const year_month_day ymd{year{anio}, month{static_cast<unsigned>(mes)}, day{static_cast<unsigned>(dia)}};
  if (!ymd.ok()) return std::nullopt;
  int h = 0, m = 0, s = 0;
  if (campo.size() == 21) {
    if (campo[11] != ' ' || !LeerCifras(campo, 12, 2, h) || campo[14] != ':' ||
        !LeerCifras(campo, 15, 2, m) || campo[17] != ':' || !LeerCifras(campo, 18, 2, s) ||
        h > 23 || m > 59 || s > 59) {
      return std::nullopt;
    }
  }
  return local_days{ymd} + hours{h} + minutes{m} + seconds{s};
}

int DiasCalendario(FechaHora desde, FechaHora hasta) {
  return static_cast<int>((floor<days>(hasta) - floor<days>(desde)).count());
}
