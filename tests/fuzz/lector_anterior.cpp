// SPDX-License-Identifier: GPL-3.0-or-later
// El lector de activity.log tal como era antes de leerlo de a ocho bytes y de tomar un CR suelto por
// fin de línea: el oráculo de fuzz_diferencias. Se copió sin cambiar nada más que los nombres.
#include "lector_anterior.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "fecha.h"
#include "texto_archivo.h"

namespace anterior {

namespace {

inline bool EsCifra(char c) { return static_cast<unsigned>(c - '0') <= 9; }

std::optional<float> LeerDecimalArchivoEn(const char*& cursor, const char* const fin) {
  // from_chars aceptaría también "inf", "nan" y hexadecimales: se admite solo la forma decimal.
  const char* p = cursor;
  bool negativo = false;
  if (p < fin && (*p == '-' || *p == '+')) negativo = *p++ == '-';
  const char* const inicio = p;
  // Con más de 19 cifras la mantisa se desborda, pero entonces no se usa.
  uint64_t mantisa = 0;
  while (p < fin && EsCifra(*p)) mantisa = mantisa * 10 + static_cast<uint64_t>(*p++ - '0');
  std::size_t cifras = static_cast<std::size_t>(p - inicio);
  std::size_t decimales = 0;
  if (p < fin && *p == '.') {
    const char* const fraccion = ++p;
    while (p < fin && EsCifra(*p)) mantisa = mantisa * 10 + static_cast<uint64_t>(*p++ - '0');
    decimales = static_cast<std::size_t>(p - fraccion);
    cifras += decimales;
  }
  if (cifras == 0) return std::nullopt;
  bool exponente = false;
  if (p < fin && (*p == 'e' || *p == 'E')) {
    exponente = true;
    ++p;
    if (p < fin && (*p == '-' || *p == '+')) ++p;
    const char* const cifrasExponente = p;
    while (p < fin && EsCifra(*p)) ++p;
    if (p == cifrasExponente) return std::nullopt;
  }
  const char* const final = p;

  float valor = 0;
  bool listo = false;
  if (!exponente && cifras <= 19) {
    if (mantisa <= (uint32_t{1} << 24) && decimales <= 10) {
      // La mantisa y la potencia de diez son exactas en float, y una sola división IEEE da el
      // float más cercano: lo mismo que from_chars, sin su costo.
      static constexpr float kPotencias[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
      valor = static_cast<float>(mantisa) / kPotencias[decimales];
      listo = true;
    } else if (mantisa <= (uint64_t{1} << 53) && decimales <= 22) {
      // Lo que escribe el programa llega a nueve cifras («0.087500006»). En double la división
      // está bien redondeada, y pasarla a float también salvo que caiga justo en medio de dos
      // floats: ese caso, rarísimo, lo decide from_chars.
      static constexpr double kPotencias[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
      const double doble = static_cast<double>(mantisa) / kPotencias[decimales];
      constexpr uint64_t kSobrantes = (uint64_t{1} << 29) - 1;  // los bits de double que float no tiene
      if ((std::bit_cast<uint64_t>(doble) & kSobrantes) != (uint64_t{1} << 28)) {
        valor = static_cast<float>(doble);
        listo = true;
      }
    }
  }
  if (!listo) {
    const auto r = std::from_chars(inicio, final, valor);
    if (r.ec != std::errc{} || r.ptr != final || !std::isfinite(valor)) return std::nullopt;
  }
  cursor = final;
  return negativo ? -valor : valor;
}

std::optional<float> LeerDecimalArchivo(std::string_view texto) {
  const char* p = texto.data();
  const char* const fin = p + texto.size();
  const auto valor = LeerDecimalArchivoEn(p, fin);
  if (!valor || p != fin) return std::nullopt;
  return valor;
}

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

// Cualquier forma que el lector admite: blancos alrededor de los campos, ".15", signos.
std::optional<RegistroSesion> LeerLineaGeneral(std::string_view linea) {
  bool coma = false;
  const auto comienzo = LeerFechaArchivo(SiguienteCampo(linea, coma));
  if (!comienzo || !coma) return std::nullopt;
  const auto fin = LeerFechaArchivo(SiguienteCampo(linea, coma));
  if (!fin || !coma) return std::nullopt;
  const auto minutos = LeerDecimalArchivo(SiguienteCampo(linea, coma));
  if (!minutos || !coma) return std::nullopt;
  const auto gasto = LeerDecimalArchivo(SiguienteCampo(linea, coma));
  if (!gasto || coma) return std::nullopt;
  return RegistroSesion{*comienzo, *fin, *minutos, *gasto};
}

inline bool LeerDia(const char* p, DiaAnterior& ultimo, long& dias) {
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
const char* LeerFormaDelEscritor(const char* p, const char* fin, RegistroSesion& registro, DiaAnterior& dia) {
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
  // Hasta nueve cifras enteras caben en 32 bits: lo demás («12.5», más cifras), por el camino general.
  const char* const cifras = p;
  uint32_t minutos = 0;
  while (p < fin && static_cast<unsigned>(*p - '0') <= 9) minutos = minutos * 10 + static_cast<uint32_t>(*p++ - '0');
  if (p == cifras || p - cifras > 9 || p == fin || *p != ',') return nullptr;
  const auto gasto = LeerDecimalArchivoEn(++p, fin);
  if (!gasto) return nullptr;
  using std::chrono::seconds;
  registro.Comienzo = FechaHora{seconds{seconds::rep{diaComienzo} * 86400 + *horaComienzo}};
  registro.Fin = FechaHora{seconds{seconds::rep{diaFin} * 86400 + *horaFin}};
  registro.Minutos = static_cast<float>(minutos);
  registro.Gasto = *gasto;
  return p;
}

}  // namespace

void LectorAnterior::Tamanio(std::uint64_t bytes) {
  // Unos 50 bytes por registro: reservar evita copiar la lista mientras crece. Sin tocarla, la
  // reserva no ocupa memoria de verdad aunque el archivo resulte ser basura.
  const std::uint64_t acotado = bytes < kMaximoRegistro ? bytes : kMaximoRegistro;
  lectura_.registros.reserve(static_cast<std::size_t>(acotado / 48 + 1));
}

void LectorAnterior::Ilegible() {
  if (lectura_.lineasIlegibles++ == 0) lectura_.primeraIlegible = numero_;
}

// Un trozo de línea sin su salto, que sigue en la próxima parte.
void LectorAnterior::Guardar(std::string_view trozo) {
  if (saltando_ || trozo.empty()) return;
  if (resto_.size() + trozo.size() > largoMaximo_) {
    ++numero_;
    Ilegible();
    resto_.clear();
    saltando_ = true;
    return;
  }
  resto_.append(trozo);
}

void LectorAnterior::Recibir(std::string_view parte) {
  if (alPrincipio_) {
    // La marca puede llegar repartida entre partes: se juntan sus tres bytes antes de decidir.
    constexpr std::string_view kMarca = "\xEF\xBB\xBF";
    const std::size_t faltan = std::min(kMarca.size() - cabeza_.size(), parte.size());
    cabeza_.append(parte.substr(0, faltan));
    parte.remove_prefix(faltan);
    if (cabeza_.size() < kMarca.size() && kMarca.substr(0, cabeza_.size()) == cabeza_) return;
    alPrincipio_ = false;
    const std::string cabeza = std::move(cabeza_);
    if (cabeza != kMarca) Recibir(cabeza);
  }
  const char* p = parte.data();
  const char* const fin = p + parte.size();
  if (saltando_ || !resto_.empty()) {
    const char* salto = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(fin - p)));
    if (!salto) {
      Guardar(parte);
      return;
    }
    const std::size_t largo = static_cast<std::size_t>(salto - p);
    if (saltando_) {
      saltando_ = false;
    } else if (resto_.size() + largo > largoMaximo_) {
      ++numero_;
      Ilegible();
      resto_.clear();
    } else {
      resto_.append(p, largo + 1);
      Lineas(resto_.data(), resto_.data() + resto_.size());
      resto_.clear();
    }
    p = salto + 1;
  }
  // Las líneas completas se leen donde están; lo que queda tras el último salto espera la próxima parte.
  const char* ultimo = fin;
  while (ultimo > p && ultimo[-1] != '\n') --ultimo;
  if (ultimo > p) Lineas(p, ultimo);
  Guardar(std::string_view(ultimo, static_cast<std::size_t>(fin - ultimo)));
}

LecturaRegistros LectorAnterior::Terminar() {
  if (alPrincipio_) {
    // Menos de tres bytes, todos del comienzo de la marca: son texto.
    alPrincipio_ = false;
    const std::string cabeza = std::move(cabeza_);
    Recibir(cabeza);
  }
  if (!saltando_ && !resto_.empty()) Lineas(resto_.data(), resto_.data() + resto_.size());
  resto_.clear();
  saltando_ = false;
  return std::move(lectura_);
}

// Las líneas de [p, fin): todas terminan en LF salvo, al final del archivo, la última.
void LectorAnterior::Lineas(const char* p, const char* const fin) {
  std::vector<RegistroSesion>& registros = lectura_.registros;
  while (p < fin) {
    ++numero_;
    // Una línea del escritor se lee de corrido, sin buscar antes su final; vale si termina ahí.
    RegistroSesion registro;
    if (const char* q = LeerFormaDelEscritor(p, fin, registro, dia_)) {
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
      // El largo de una línea cuenta su CR, como en el camino general.
      const auto largo = static_cast<std::size_t>(q - p) + (q < fin && *q == '\r');
      if (siguiente && largo <= largoMaximo_) {
        registros.push_back(registro);
        p = siguiente;
        continue;
      }
    }

    const char* salto = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(fin - p)));
    const char* finLinea = salto ? salto : fin;
    std::string_view linea(p, static_cast<std::size_t>(finLinea - p));
    p = salto ? salto + 1 : fin;

    if (linea.size() > largoMaximo_) {
      Ilegible();
      continue;
    }
    if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
    std::size_t blancos = 0;
    while (blancos < linea.size() && EsBlanco(linea[blancos])) ++blancos;
    if (blancos == linea.size()) continue;

    if (auto leido = LeerLineaGeneral(linea)) {
      registros.push_back(*leido);
    } else {
      Ilegible();
    }
  }
}

LecturaRegistros LeerTextoRegistros(std::string_view texto) {
  LectorAnterior lector;
  lector.Tamanio(texto.size());
  lector.Recibir(texto);
  return lector.Terminar();
}

}  // namespace anterior
