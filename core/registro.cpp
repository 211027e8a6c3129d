// SPDX-License-Identifier: GPL-3.0-or-later
#include "registro.h"

#include <charconv>
#include <cstring>

#include "numero.h"
#include "puertos.h"
#include "texto_archivo.h"

std::string TextoRegistro(const RegistroSesion& registro) {
  std::string texto;
  texto.reserve(64);
  AgregarFechaArchivo(texto, registro.Comienzo);
  texto.push_back(',');
  AgregarFechaArchivo(texto, registro.Fin);
  texto.push_back(',');
  char cifras[16];
  const auto r = std::to_chars(cifras, cifras + sizeof cifras, registro.Minutos);
  texto.append(cifras, r.ptr);
  texto.push_back(',');
  AgregarDecimalArchivo(texto, registro.Gasto);
  texto += "\r\n";
  return texto;
}

namespace {

// El siguiente campo hasta la coma (o el final), sin blancos a los lados.
std::string_view SiguienteCampo(std::string_view& resto, bool& hayComa) {
  const std::size_t coma = resto.find(',');
  std::string_view campo = resto.substr(0, coma);
  hayComa = coma != std::string_view::npos;
  resto = hayComa ? resto.substr(coma + 1) : std::string_view{};
  while (!campo.empty() && EsBlanco(campo.front())) campo.remove_prefix(1);
  while (!campo.empty() && EsBlanco(campo.back())) campo.remove_suffix(1);
  return campo;
}

std::optional<int32_t> LeerEntero(std::string_view texto) {
  if (!texto.empty() && texto.front() == '+') texto.remove_prefix(1);
  int32_t valor = 0;
  const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  if (texto.empty() || r.ec != std::errc{} || r.ptr != texto.data() + texto.size()) return std::nullopt;
  return valor;
}

// Cualquier forma que el lector admite: blancos alrededor de los campos, ".15", signos.
std::optional<RegistroSesion> LeerLineaGeneral(std::string_view linea) {
  bool coma = false;
  const auto comienzo = LeerFechaArchivo(SiguienteCampo(linea, coma));
  if (!comienzo || !coma) return std::nullopt;
  const auto fin = LeerFechaArchivo(SiguienteCampo(linea, coma));
  if (!fin || !coma) return std::nullopt;
  const auto minutos = LeerEntero(SiguienteCampo(linea, coma));
  if (!minutos || !coma) return std::nullopt;
  const auto gasto = LeerDecimalArchivo(SiguienteCampo(linea, coma));
  if (!gasto || coma) return std::nullopt;
  return RegistroSesion{*comienzo, *fin, *minutos, *gasto};
}

// El último día leído: las fechas seguidas de un registro suelen ser del mismo día, y así ese día
// no se vuelve a validar ni a contar.
struct DiaLeido {
  char texto[10] = {};  // "aaaa-mm-dd"
  long dias = 0;
  bool hay = false;
};

inline bool LeerDia(const char* p, DiaLeido& ultimo, long& dias) {
  if (!ultimo.hay || std::memcmp(p, ultimo.texto, sizeof ultimo.texto) != 0) {
    const auto leido = LeerDiaArchivo(p);
    if (!leido) return false;
    std::memcpy(ultimo.texto, p, sizeof ultimo.texto);
    ultimo.dias = *leido;
    ultimo.hay = true;
  }
  dias = ultimo.dias;
  return true;
}

// La línea tal como la escribe el programa con las dos horas, la de casi todas:
// "#aaaa-mm-dd hh:mm:ss#,#aaaa-mm-dd hh:mm:ss#,minutos,gasto", leída de corrido y sin partirla en
// campos. Devuelve dónde terminó el gasto, o nada si la línea tiene cualquier otra forma: entonces
// decide el camino general.
const char* LeerFormaDelEscritor(const char* p, const char* fin, RegistroSesion& registro, DiaLeido& dia) {
  // Las dos fechas y la coma de los minutos están en lugares fijos: 44 caracteres.
  constexpr std::ptrdiff_t kFechas = 44;
  if (fin - p < kFechas + 1) return nullptr;
  if ((p[0] ^ '#') | (p[5] ^ '-') | (p[8] ^ '-') | (p[11] ^ ' ') | (p[20] ^ '#') | (p[21] ^ ',') | (p[22] ^ '#') |
      (p[27] ^ '-') | (p[30] ^ '-') | (p[33] ^ ' ') | (p[42] ^ '#') | (p[43] ^ ',')) {
    return nullptr;
  }
  long diaComienzo = 0, diaFin = 0;
  if (!LeerDia(p + 1, dia, diaComienzo) || !LeerDia(p + 23, dia, diaFin)) return nullptr;
  const auto horaComienzo = LeerHoraArchivo(p + 12);
  const auto horaFin = LeerHoraArchivo(p + 34);
  if (!horaComienzo || !horaFin) return nullptr;
  p += kFechas;
  // Hasta nueve cifras no desbordan un int32: lo demás, por el camino general.
  const char* const cifras = p;
  uint32_t minutos = 0;
  while (p < fin && static_cast<unsigned>(*p - '0') <= 9) minutos = minutos * 10 + static_cast<uint32_t>(*p++ - '0');
  if (p == cifras || p - cifras > 9 || p == fin || *p != ',') return nullptr;
  const auto gasto = LeerDecimalArchivoEn(++p, fin);
  if (!gasto) return nullptr;
  using std::chrono::seconds;
  registro.Comienzo = FechaHora{seconds{seconds::rep{diaComienzo} * 86400 + *horaComienzo}};
  registro.Fin = FechaHora{seconds{seconds::rep{diaFin} * 86400 + *horaFin}};
  registro.Minutos = static_cast<int32_t>(minutos);
  registro.Gasto = *gasto;
  return p;
}

}  // namespace

std::optional<RegistroSesion> LeerLineaRegistro(std::string_view linea) {
  RegistroSesion registro;
  DiaLeido dia;
  const char* const fin = linea.data() + linea.size();
  if (LeerFormaDelEscritor(linea.data(), fin, registro, dia) == fin) return registro;
  return LeerLineaGeneral(linea);
}

LecturaRegistros LeerTextoRegistros(std::string_view texto) {
  LecturaRegistros lectura;
  SaltarMarcaUtf8(texto);
  // Unos 50 bytes por registro: reservar evita copiar la lista mientras crece.
  lectura.registros.reserve(texto.size() / 48 + 1);

  std::size_t numero = 0;
  DiaLeido dia;
  const char* p = texto.data();
  const char* const fin = p + texto.size();
  while (p < fin) {
    ++numero;
    // Una línea del escritor se lee de corrido, sin buscar antes su final; vale si termina ahí.
    RegistroSesion registro;
    if (const char* q = LeerFormaDelEscritor(p, fin, registro, dia)) {
      const char* siguiente = nullptr;
      if (q == fin) {
        siguiente = fin;
      } else if (*q == '\n') {
        siguiente = q + 1;
      } else if (*q == '\r') {
        if (q + 1 == fin)
          siguiente = fin;
        else if (q[1] == '\n')
          siguiente = q + 2;
      }
      if (siguiente) {
        lectura.registros.push_back(registro);
        p = siguiente;
        continue;
      }
    }

    const char* salto = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(fin - p)));
    const char* finLinea = salto ? salto : fin;
    std::string_view linea(p, static_cast<std::size_t>(finLinea - p));
    p = salto ? salto + 1 : fin;

    if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
    std::size_t blancos = 0;
    while (blancos < linea.size() && EsBlanco(linea[blancos])) ++blancos;
    if (blancos == linea.size()) continue;

    if (auto leido = LeerLineaGeneral(linea)) {
      lectura.registros.push_back(*leido);
    } else {
      if (lectura.lineasIlegibles++ == 0) lectura.primeraIlegible = numero;
    }
  }
  return lectura;
}

std::optional<std::string> AgregarRegistro(Disco& disco, const std::string& ruta, const RegistroSesion& registro) {
  return disco.AgregarLinea(ruta, TextoRegistro(registro));
}

LecturaRegistros LeerRegistros(Disco& disco, const std::string& ruta) {
  LecturaArchivo archivo = disco.Leer(ruta);
  switch (archivo.resultado) {
    case LecturaArchivo::Resultado::NoExiste: {
      LecturaRegistros lectura;
      lectura.falta = true;
      return lectura;
    }
    case LecturaArchivo::Resultado::Error: {
      LecturaRegistros lectura;
      lectura.error = archivo.motivo;
      return lectura;
    }
    case LecturaArchivo::Resultado::Leido: break;
  }
  return LeerTextoRegistros(archivo.contenido);
}
