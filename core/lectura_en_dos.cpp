// SPDX-License-Identifier: GPL-3.0-or-later
#include "lectura_en_dos.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

namespace {

// Las líneas de un texto que termina en LF: cada LF y cada CR que no va seguido de LF cierra una.
std::size_t ContarLineas(std::string_view texto) {
  std::size_t lineas = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] == '\n' || (texto[i] == '\r' && (i + 1 == texto.size() || texto[i + 1] != '\n'))) ++lineas;
  }
  return lineas;
}

// Los LF de un texto, de a bloques de 64 bytes: un bucle de largo fijo sin ramas, que el compilador
// hace con instrucciones vectoriales; un bloque tiene a lo sumo 64, que caben en un byte.
std::size_t ContarSaltos(std::string_view texto) {
  constexpr std::size_t kBloque = 64;
  const auto* bytes = reinterpret_cast<const unsigned char*>(texto.data());
  std::size_t saltos = 0;
  std::size_t i = 0;
  for (; i + kBloque <= texto.size(); i += kBloque) {
    unsigned char enBloque = 0;
    for (std::size_t j = 0; j < kBloque; ++j) enBloque = static_cast<unsigned char>(enBloque + (bytes[i + j] == '\n'));
    saltos += enBloque;
  }
  for (; i < texto.size(); ++i) saltos += bytes[i] == '\n' ? 1 : 0;
  return saltos;
}

}  // namespace

LectorEnDos::~LectorEnDos() { Esperar(); }

void LectorEnDos::Esperar() {
  if (hilo_.joinable()) hilo_.join();
}

void LectorEnDos::Tamanio(std::uint64_t bytes) {
  tamanio_ = bytes;
  if (!corte_ && bytes >= kMinimoParaPartir) corte_ = bytes / 2;
  if (!corte_) {
    primero_.Tamanio(bytes);
    return;
  }
  // La mitad y algo: el corte cae en la primera línea que sigue a la mitad.
  const std::uint64_t reserva = *corte_ + kLargoMaximoDeLinea;
  primera_.reserve(static_cast<std::size_t>(reserva < bytes ? reserva : bytes));
}

void LectorEnDos::Recibir(std::string_view parte) {
  if (!corte_) {
    primero_.Recibir(parte);
    return;
  }
  if (partido_) {
    segundo_.Recibir(parte);
    return;
  }
  const std::uint64_t desde = *corte_ > recibidos_ ? *corte_ - recibidos_ : 0;
  recibidos_ += parte.size();
  const void* salto = desde < parte.size() ? std::memchr(parte.data() + desde, '\n', parte.size() - desde) : nullptr;
  if (!salto) {
    primera_.append(parte);
    return;
  }
  const auto largo = static_cast<std::size_t>(static_cast<const char*>(salto) - parte.data()) + 1;
  primera_.append(parte.substr(0, largo));
  Partir();
  segundo_.Recibir(parte.substr(largo));
}

void LectorEnDos::Partir() {
  partido_ = true;
  if (tamanio_ > primera_.size()) segundo_.Tamanio(tamanio_ - primera_.size());
  // Una marca UTF-8 solo vale al comienzo del archivo: esta, puesta delante, hace que el segundo
  // lector tome como texto una que esté al comienzo de su mitad, igual que el lector único.
  segundo_.Recibir("\xEF\xBB\xBF");
  auto leerPrimera = [this] {
    try {
      primero_.Tamanio(primera_.size());
      primero_.Recibir(primera_);
      lecturaPrimera_ = primero_.Terminar();
    } catch (...) {
      falloPrimera_ = std::current_exception();
    }
  };
  try {
    hilo_ = std::thread(leerPrimera);
  } catch (const std::system_error&) {
    // Sin lugar para otro hilo (poca memoria, demasiados hilos): la primera mitad se lee aquí.
    leerPrimera();
  }
}

LecturaEnDos LectorEnDos::Terminar() {
  LecturaEnDos leido;
  if (!partido_) {
    // Sin LF después del corte (o un archivo chico): un solo lector, aquí.
    if (corte_) primero_.Recibir(primera_);
    leido.lectura = primero_.Terminar();
    return leido;
  }
  LecturaRegistros segunda = segundo_.Terminar();
  Esperar();
  if (falloPrimera_) std::rethrow_exception(falloPrimera_);
  leido.lectura = std::move(lecturaPrimera_);
  LecturaRegistros& lectura = leido.lectura;
  if (lectura.lineasIlegibles == 0 && segunda.lineasIlegibles > 0) {
    lectura.primeraIlegible = ContarLineas(primera_) + segunda.primeraIlegible;
  }
  lectura.lineasIlegibles += segunda.lineasIlegibles;
  leido.siguientes = std::move(segunda.registros);
  std::string().swap(primera_);
  return leido;
}

LecturaEnDos LeerRegistrosEnDos(Disco& disco, const std::string& ruta) {
  LecturaEnDos leido;
  LecturaRegistros& lectura = leido.lectura;
  try {
    LectorEnDos lector;
    if (AnotarComoSeLeyo(disco.LeerPorPartes(ruta, kMaximoRegistro, lector), lectura)) return lector.Terminar();
  } catch (const std::bad_alloc&) {
    // Como en LeerRegistros: lo leído se soltó al salir del bloque (y el otro hilo terminó).
    leido = LecturaEnDos{};
    lectura.sinMemoria = true;
  }
  return leido;
}

void ContadorDeLineas::Tamanio(std::uint64_t bytes) { contando_ = bytes >= desde_; }

void ContadorDeLineas::Recibir(std::string_view parte) {
  if (!contando_ || parte.empty()) return;
  saltos_ += ContarSaltos(parte);
  ultimo_ = parte.back();
  if (primeraEntera_) return;
  const std::size_t salto = parte.find('\n');
  const std::size_t falta = kLargoMaximoDeLinea + 1 - primera_.size();
  primera_.append(parte.substr(0, std::min(salto, falta)));
  if (salto < falta) {
    primeraEntera_ = true;
  } else if (primera_.size() > kLargoMaximoDeLinea) {
    contando_ = false;  // una primera línea demasiado larga no es un registro
  }
}

Anticipo ContadorDeLineas::Terminar() const {
  Anticipo anticipo;
  if (!contando_ || !primeraEntera_) return anticipo;
  std::string_view linea = primera_;
  if (linea.starts_with("\xEF\xBB\xBF")) linea.remove_prefix(3);
  if (linea.ends_with('\r')) linea.remove_suffix(1);
  anticipo.primero = LeerLineaRegistro(linea);
  anticipo.filas = saltos_ + (ultimo_ == '\n' ? 0 : 1);
  return anticipo;
}

Anticipo AnticiparRegistros(Disco& disco, const std::string& ruta, std::uint64_t desde) {
  ContadorDeLineas contador(desde);
  if (disco.LeerPorPartes(ruta, kMaximoRegistro, contador).resultado != LecturaArchivo::Resultado::Leido) return {};
  return contador.Terminar();
}

LecturaAparte::LecturaAparte(Disco& disco, std::string ruta, FechaHora ahora)
    : disco_(disco), ruta_(std::move(ruta)), ahora_(ahora) {
  try {
    hilo_ = std::thread([this] {
      try {
        Hacer();
      } catch (...) {
        fallo_ = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    // Sin lugar para otro hilo: Terminar lee aquí.
  }
}

LecturaAparte::~LecturaAparte() {
  if (hilo_.joinable()) hilo_.join();
}

void LecturaAparte::Hacer() {
  hecho_.leido = LeerRegistrosEnDos(disco_, ruta_);
  hecho_.resumen = ResumirGastos(hecho_.leido.lectura.registros, hecho_.leido.siguientes, ahora_);
  terminado_ = true;
}

LecturaAparte::Hecho LecturaAparte::Terminar() {
  if (hilo_.joinable()) hilo_.join();
  if (fallo_) std::rethrow_exception(std::exchange(fallo_, nullptr));
  if (!terminado_) Hacer();
  return std::move(hecho_);
}
