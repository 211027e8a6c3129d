// SPDX-License-Identifier: GPL-3.0-or-later
#include "registro.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <new>

#include "cifras.h"
#include "decimal_archivo.h"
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
  // Los minutos que cuenta el programa son enteros y salen como tales («12»).
  AgregarDecimalArchivo(texto, registro.Minutos);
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

// CR LF, LF o un CR suelto: los tres fines de línea que dejan los editores.
inline bool EsSalto(char c) { return c == '\n' || c == '\r'; }

inline bool LeerDia(const char* p, DiaLeido& ultimo, long& dias) {
  const std::uint64_t mes = CargarOcho(p);
  if (mes != ultimo.mes) {
    const auto leido = LeerMesArchivo(p);
    if (!leido) return false;
    ultimo = DiaLeido{mes, leido->primero, leido->dias};
  }
  // Antes del primer mes leído no hay días: ningún día vale hasta leer uno.
  const unsigned decena = static_cast<unsigned char>(p[8]) - unsigned{'0'};
  const unsigned unidad = static_cast<unsigned char>(p[9]) - unsigned{'0'};
  const unsigned dia = decena * 10 + unidad;
  if ((decena > 9) | (unidad > 9) | (dia - 1 >= ultimo.dias)) return false;
  dias = ultimo.primero + static_cast<long>(dia) - 1;
  return true;
}

// Los bits que no son cero si los ocho bytes no son una hora "hh:mm:ss" de un día; si lo son, sus
// segundos desde la medianoche en `segundos`. Como LeerHoraArchivo, sin una rama por condición: las
// dos horas de una línea se comprueban juntas.
inline std::uint64_t HoraMala(std::uint64_t x, long& segundos) {
  constexpr std::uint64_t kAltas = 0xF0F000F0F000F0F0;
  constexpr std::uint64_t kCeros = 0x3030003030003030;
  const std::uint64_t forma = ((x & 0x0000FF0000FF0000) ^ 0x00003A00003A0000) | ((x & kAltas) ^ kCeros) |
                              (((x + 0x0606000606000606) & kAltas) ^ kCeros);
  const std::uint64_t cifras = x & 0x0F0F000F0F000F0F;
  const std::uint64_t pares = cifras * 10 + (cifras >> 8);  // en el primer byte de cada par, su valor
  // Cada valor es de 0 a 99: sumarle 128 menos su tope le prende el bit alto solo si lo pasa.
  const std::uint64_t fuera = ((pares & 0x00FF0000FF0000FF) + 0x0044000044000068) & 0x0080000080000080;
  segundos = static_cast<long>(pares & 0xFF) * 3600 + static_cast<long>((pares >> 24) & 0xFF) * 60 +
             static_cast<long>((pares >> 48) & 0xFF);
  return forma | fuera;
}

// El día y la hora de las dos fechas de la línea del escritor, en días desde 1970 y segundos.
inline bool LeerLasFechas(const char* p, DiaLeido& dia, long& diaComienzo, long& diaFin, long& horaComienzo,
                          long& horaFin) {
  return LeerDia(p + 1, dia, diaComienzo) && LeerDia(p + 23, dia, diaFin) &&
         (HoraMala(CargarOcho(p + 12), horaComienzo) | HoraMala(CargarOcho(p + 34), horaFin)) == 0;
}

// "minutos,gasto" y su fin de línea tal como los escribe el programa, desde c: dónde están la coma,
// el punto y el salto sale de una máscara de los 16 bytes que no son cifras, sin recorrer las cifras
// una tras otra, y así la línea siguiente no espera a los números de esta. Devuelve dónde terminó el
// gasto (en el salto), o nada si la cola tiene otra forma o está cerca de fin: entonces decide el
// camino de una cifra por vez, que da lo mismo.
inline const char* LeerColaDelEscritor(const char* c, const char* fin, RegistroSesion& registro) {
  // Se leen a lo sumo 24 bytes desde c.
  if (fin - c < 24) return nullptr;
  // Tres bits de más tras los 16: las tres búsquedas de abajo no pasan del byte 18.
  const unsigned noCifras = NoCifrasEn16(c) | 0x70000u;
  const auto coma = static_cast<unsigned>(std::countr_zero(noCifras));
  const unsigned resto = noCifras & (noCifras - 1);
  const auto tras = static_cast<unsigned>(std::countr_zero(resto));  // el punto, o el salto si no hay
  const bool punto = c[tras] == '.';
  const unsigned salto = punto ? static_cast<unsigned>(std::countr_zero(resto & (resto - 1))) : tras;
  // De una a ocho cifras de minutos y a cada lado del punto.
  const unsigned enteras = tras - coma - 1;
  const unsigned decimales = punto ? salto - tras - 1 : 0;
  if (c[coma] != ',' || coma - 1 >= 8 || salto >= 16 || !EsSalto(c[salto]) || enteras - 1 >= 8 ||
      (punto && decimales - 1 >= 8))
    return nullptr;
  const std::uint64_t mantisa =
      ValorDeCifras(CargarOcho(c + coma + 1), enteras) * decimal_archivo::kPotenciasEnteras[decimales] +
      ValorDeCifras(CargarOcho(c + tras + 1), decimales);
  float gasto = 0;
  if (!decimal_archivo::FloatDeMantisa(mantisa, enteras + decimales, decimales, gasto)) return nullptr;
  registro.Minutos = static_cast<float>(ValorDeCifras(CargarOcho(c), coma));
  registro.Gasto = gasto;
  return c + salto;
}

// La línea tal como la escribe el programa con las dos horas, la de casi todas:
// "#aaaa-mm-dd hh:mm:ss#,#aaaa-mm-dd hh:mm:ss#,minutos,gasto", leída de corrido y sin partirla en
// campos. Devuelve dónde terminó el gasto, o nada si la línea tiene cualquier otra forma: entonces
// decide el camino general.
const char* LeerFormaDelEscritor(const char* p, const char* fin, RegistroSesion& registro, DiaLeido& dia) {
  // Las dos fechas y la coma de los minutos están en lugares fijos: 44 caracteres.
  constexpr std::ptrdiff_t kFechas = 44;
  if (fin - p < kFechas + 1) return nullptr;
  long diaComienzo = 0, diaFin = 0, horaComienzo = 0, horaFin = 0;
  {
    // Los doce separadores en seis grupos de ocho bytes, cada uno con su máscara.
    const std::uint64_t separadores = ((CargarOcho(p) & 0x0000FF00000000FF) ^ 0x00002D0000000023) |
                                      ((CargarOcho(p + 8) & 0x00000000FF0000FF) ^ 0x000000002000002D) |
                                      ((CargarOcho(p + 16) & 0x00FFFFFF00000000) ^ 0x00232C2300000000) |
                                      ((CargarOcho(p + 24) & 0x00FF0000FF000000) ^ 0x002D00002D000000) |
                                      ((CargarOcho(p + 32) & 0x000000000000FF00) ^ 0x0000000000002000) |
                                      ((CargarOcho(p + 36) & 0xFFFF000000000000) ^ 0x2C23000000000000);
    if (separadores != 0 || !LeerLasFechas(p, dia, diaComienzo, diaFin, horaComienzo, horaFin)) return nullptr;
  }
  p += kFechas;
  if (const char* q = LeerColaDelEscritor(p, fin, registro)) {
    using std::chrono::seconds;
    registro.Comienzo = FechaHora{seconds{seconds::rep{diaComienzo} * 86400 + horaComienzo}};
    registro.Fin = FechaHora{seconds{seconds::rep{diaFin} * 86400 + horaFin}};
    return q;
  }
  // Hasta nueve cifras enteras caben en 32 bits: lo demás («12.5», más cifras), por el camino general.
  const char* const cifras = p;
  uint32_t minutos = 0;
  if (const unsigned n = fin - p >= 8 ? CifrasSeguidas(CargarOcho(p)) : 8; n < 8) {
    minutos = static_cast<uint32_t>(ValorDeCifras(CargarOcho(p), n));
    p += n;
  } else {
    while (p < fin && static_cast<unsigned>(*p - '0') <= 9) minutos = minutos * 10 + static_cast<uint32_t>(*p++ - '0');
  }
  if (p == cifras || p - cifras > 9 || p == fin || *p != ',') return nullptr;
  float gasto = 0;
  if (!LeerDecimalArchivoEn(++p, fin, gasto)) return nullptr;
  using std::chrono::seconds;
  registro.Comienzo = FechaHora{seconds{seconds::rep{diaComienzo} * 86400 + horaComienzo}};
  registro.Fin = FechaHora{seconds{seconds::rep{diaFin} * 86400 + horaFin}};
  registro.Minutos = static_cast<float>(minutos);
  registro.Gasto = gasto;
  return p;
}

// El primer fin de línea de [p, fin), o fin.
inline const char* BuscarSalto(const char* p, const char* fin) {
  while (p < fin && !EsSalto(*p)) ++p;
  return p;
}

// Donde empieza la línea siguiente a un fin de línea que empieza en salto (o fin, si no lo hay).
inline const char* TrasElSalto(const char* salto, const char* fin) {
  if (salto == fin) return fin;
  return *salto == '\r' && salto + 1 < fin && salto[1] == '\n' ? salto + 2 : salto + 1;
}

}  // namespace

std::optional<RegistroSesion> LeerLineaRegistro(std::string_view linea) {
  RegistroSesion registro;
  DiaLeido dia;
  const char* const fin = linea.data() + linea.size();
  if (LeerFormaDelEscritor(linea.data(), fin, registro, dia) == fin) return registro;
  return LeerLineaGeneral(linea);
}

void LectorRegistros::Tamanio(std::uint64_t bytes) {
  // Unos 50 bytes por registro: reservar evita copiar la lista mientras crece. Sin tocarla, la
  // reserva no ocupa memoria de verdad aunque el archivo resulte ser basura.
  const std::uint64_t acotado = bytes < kMaximoRegistro ? bytes : kMaximoRegistro;
  lectura_.registros.reserve(static_cast<std::size_t>(acotado / 48 + 1));
}

void LectorRegistros::Ilegible() {
  if (lectura_.lineasIlegibles++ == 0) lectura_.primeraIlegible = numero_;
}

// Un trozo de línea sin su salto, que sigue en la próxima parte.
void LectorRegistros::Guardar(std::string_view trozo) {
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

void LectorRegistros::Recibir(std::string_view parte) {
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
  if (p == fin) return;
  if (crAlFinal_) {
    crAlFinal_ = false;
    if (*p == '\n') ++p;
  }
  if (p < fin && (saltando_ || !resto_.empty())) {
    const char* salto = BuscarSalto(p, fin);
    if (salto == fin) {
      Guardar(std::string_view(p, static_cast<std::size_t>(fin - p)));
      return;
    }
    const std::size_t largo = static_cast<std::size_t>(salto - p) + (*salto == '\r');
    if (saltando_) {
      saltando_ = false;
    } else if (resto_.size() + largo > largoMaximo_) {
      ++numero_;
      Ilegible();
      resto_.clear();
    } else {
      resto_.append(p, static_cast<std::size_t>(salto - p) + 1);
      Lineas(resto_.data(), resto_.data() + resto_.size());
      resto_.clear();
    }
    p = TrasElSalto(salto, fin);
    crAlFinal_ = p == fin && *salto == '\r';
  }
  // Las líneas completas se leen donde están; lo que queda tras el último salto espera la próxima parte.
  const char* ultimo = fin;
  while (ultimo > p && !EsSalto(ultimo[-1])) --ultimo;
  if (ultimo > p) {
    Lineas(p, ultimo);
    // Un CR al final de la parte: si la próxima empieza con LF, es el mismo salto.
    crAlFinal_ = ultimo == fin && ultimo[-1] == '\r';
  }
  Guardar(std::string_view(ultimo, static_cast<std::size_t>(fin - ultimo)));
}

LecturaRegistros LectorRegistros::Terminar() {
  if (alPrincipio_) {
    // Menos de tres bytes, todos del comienzo de la marca: son texto.
    alPrincipio_ = false;
    const std::string cabeza = std::move(cabeza_);
    Recibir(cabeza);
  }
  if (!saltando_ && !resto_.empty()) Lineas(resto_.data(), resto_.data() + resto_.size());
  resto_.clear();
  saltando_ = false;
  crAlFinal_ = false;
  return std::move(lectura_);
}

// Las líneas de [p, fin): todas terminan en un salto salvo, al final del archivo, la última.
void LectorRegistros::Lineas(const char* p, const char* const fin) {
  std::vector<RegistroSesion>& registros = lectura_.registros;
  while (p < fin) {
    ++numero_;
    // Una línea del escritor se lee de corrido, sin buscar antes su final, y en su lugar de la lista:
    // vale si termina ahí; si no, se la quita y decide el camino general.
    RegistroSesion& registro = registros.emplace_back();
    if (const char* q = LeerFormaDelEscritor(p, fin, registro, dia_); q && (q == fin || EsSalto(*q))) {
      // El largo de una línea cuenta su CR, como en el camino general.
      const auto largo = static_cast<std::size_t>(q - p) + (q < fin && *q == '\r');
      if (largo <= largoMaximo_) {
        p = TrasElSalto(q, fin);
        continue;
      }
    }
    registros.pop_back();

    const char* salto = BuscarSalto(p, fin);
    std::string_view linea(p, static_cast<std::size_t>(salto - p));
    const std::size_t largo = linea.size() + (salto < fin && *salto == '\r');
    p = TrasElSalto(salto, fin);

    if (largo > largoMaximo_) {
      Ilegible();
      continue;
    }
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
  LectorRegistros lector;
  lector.Tamanio(texto.size());
  lector.Recibir(texto);
  return lector.Terminar();
}

std::optional<std::string> AgregarRegistro(Disco& disco, const std::string& ruta, const RegistroSesion& registro) {
  return disco.AgregarLinea(ruta, TextoRegistro(registro));
}

bool AnotarComoSeLeyo(const LecturaArchivo& archivo, LecturaRegistros& lectura) {
  switch (archivo.resultado) {
    case LecturaArchivo::Resultado::Leido: return true;
    case LecturaArchivo::Resultado::NoExiste: lectura.falta = true; break;
    case LecturaArchivo::Resultado::Error: lectura.error = archivo.motivo; break;
    case LecturaArchivo::Resultado::DemasiadoGrande: lectura.demasiadoGrande = true; break;
  }
  return false;
}

LecturaRegistros LeerRegistros(Disco& disco, const std::string& ruta) {
  LecturaRegistros lectura;
  try {
    LectorRegistros lector;
    if (AnotarComoSeLeyo(disco.LeerPorPartes(ruta, kMaximoRegistro, lector), lectura)) return lector.Terminar();
  } catch (const std::bad_alloc&) {
    // Lo leído ya se soltó al salir del bloque: el programa, y la conexión que mide, siguen.
    lectura = LecturaRegistros{};
    lectura.sinMemoria = true;
  }
  return lectura;
}

std::string AvisoDeLectura(const LecturaRegistros& lectura, bool hayFilas, std::string_view ventana) {
  if (lectura.falta) return "No se encontró el archivo activity.log.";
  if (lectura.demasiadoGrande) {
    return "El archivo activity.log mide más de " + std::to_string(kMaximoRegistro >> 20) +
           " MB: es demasiado grande para un registro de conexiones, y " + std::string(ventana) + " no lo lee.";
  }
  if (lectura.sinMemoria) return "No hay memoria suficiente para leer el archivo activity.log.";
  if (!lectura.error.empty()) return "No se pudo leer el archivo activity.log: " + lectura.error + ".";
  if (lectura.lineasIlegibles == 0) return {};
  const std::string cierre = hayFilas ? "); " + std::string(ventana) + " muestra las demás." : ").";
  if (lectura.lineasIlegibles == 1)
    return "Una línea de activity.log no se pudo leer (la línea " + std::to_string(lectura.primeraIlegible) + cierre;
  return std::to_string(lectura.lineasIlegibles) +
         " líneas de activity.log no se pudieron leer (la primera es la línea " +
         std::to_string(lectura.primeraIlegible) + cierre;
}
