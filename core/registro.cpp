#include "registro.h"

#include <charconv>
#include <cstring>

#include "numero.h"
#include "puertos.h"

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

bool EsBlanco(char c) { return c == ' ' || c == '\t'; }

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

constexpr std::string_view kBom = "\xEF\xBB\xBF";

}  // namespace

namespace {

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

}  // namespace

std::optional<RegistroSesion> LeerLineaRegistro(std::string_view linea) {
  // Atajo para la forma exacta que escribe el programa, la de casi todas las líneas; lo que no
  // encaja en ella va por el camino general, que decide.
  const char* p = linea.data();
  const char* const fin = p + linea.size();
  const auto comienzo = LeerFechaArchivoEn(p, fin);
  if (comienzo && p < fin && *p == ',') {
    const auto final = LeerFechaArchivoEn(++p, fin);
    if (final && p < fin && *p == ',') {
      ++p;
      const char* coma = static_cast<const char*>(std::memchr(p, ',', static_cast<std::size_t>(fin - p)));
      if (coma && coma - p <= 9 && coma != p) {
        // Hasta nueve cifras no desbordan un int32: lo demás, por el camino general.
        uint32_t valor = 0;
        unsigned malas = 0;
        for (const char* c = p; c < coma; ++c) {
          const unsigned cifra = static_cast<unsigned char>(*c) - unsigned{'0'};
          malas |= static_cast<unsigned>(cifra > 9);
          valor = valor * 10 + cifra;
        }
        const auto minutos = static_cast<int32_t>(valor);
        if (!malas) {
          if (const auto gasto = LeerDecimalArchivo(std::string_view(coma + 1, static_cast<std::size_t>(fin - coma - 1)))) {
            return RegistroSesion{*comienzo, *final, minutos, *gasto};
          }
        }
      }
    }
  }
  return LeerLineaGeneral(linea);
}

LecturaRegistros LeerTextoRegistros(std::string_view texto) {
  LecturaRegistros lectura;
  if (texto.substr(0, kBom.size()) == kBom) texto.remove_prefix(kBom.size());
  // Unos 50 bytes por registro: reservar evita copiar la lista mientras crece.
  lectura.registros.reserve(texto.size() / 48 + 1);

  std::size_t numero = 0;
  const char* p = texto.data();
  const char* const fin = p + texto.size();
  while (p < fin) {
    const char* salto = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(fin - p)));
    const char* finLinea = salto ? salto : fin;
    std::string_view linea(p, static_cast<std::size_t>(finLinea - p));
    p = salto ? salto + 1 : fin;
    ++numero;

    if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
    std::size_t blancos = 0;
    while (blancos < linea.size() && EsBlanco(linea[blancos])) ++blancos;
    if (blancos == linea.size()) continue;

    if (auto registro = LeerLineaRegistro(linea)) {
      lectura.registros.push_back(*registro);
    } else {
      if (lectura.lineasIlegibles++ == 0) lectura.primeraIlegible = numero;
    }
  }
  return lectura;
}

std::optional<std::string> AgregarRegistro(Disco& disco, const std::string& ruta,
                                           const RegistroSesion& registro) {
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
    case LecturaArchivo::Resultado::Leido:
      break;
  }
  return LeerTextoRegistros(archivo.contenido);
}
