// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Los archivos en memoria, con el contrato de los adaptadores de verdad: Leer entrega a lo sumo
// `maximo` bytes y dice si cortó, LeerPorPartes da DemasiadoGrande sin leer nada y si no entrega de a
// `parte` bytes, y AgregarLinea completa el salto que le falte al archivo (LF tras un CR suelto, CR LF
// si no termina en LF). Cada ruta puede fallar con un motivo dado. Lo usan las pruebas del núcleo y
// los objetivos de fuzzing: así la ida y vuelta pasa por el escritor y el lector reales, a la
// velocidad del fuzzing.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "puertos.h"

struct DiscoEnMemoria final : Disco {
  std::map<std::string, std::string> archivos;
  std::map<std::string, std::string> fallaEscribir;  // ruta -> motivo
  std::map<std::string, std::string> fallaLeer;
  std::map<std::string, bool> escribibles;        // directorio -> se puede
  std::map<std::string, std::string> fallaCrear;  // directorio -> motivo
  std::vector<std::string> creados;
  std::vector<std::string>* bitacora = nullptr;
  std::size_t parte = 1 << 16;  // de a cuántos bytes entrega LeerPorPartes
  bool Existe(const std::string& r) override { return archivos.count(r) || fallaLeer.count(r); }
  LecturaArchivo Leer(const std::string& r, std::size_t maximo) override {
    LecturaArchivo l = Abrir(r);
    if (l.resultado == LecturaArchivo::Resultado::Leido) {
      l.contenido = archivos[r].substr(0, maximo);
      l.cortado = archivos[r].size() > maximo;
    }
    return l;
  }
  LecturaArchivo LeerPorPartes(const std::string& r, std::uint64_t maximo, ReceptorDeArchivo& receptor) override {
    LecturaArchivo l = Abrir(r);
    if (l.resultado != LecturaArchivo::Resultado::Leido) return l;
    const std::string& a = archivos[r];
    if (a.size() > maximo) {
      l.resultado = LecturaArchivo::Resultado::DemasiadoGrande;
      return l;
    }
    receptor.Tamanio(a.size());
    for (std::size_t i = 0; i < a.size(); i += parte) receptor.Recibir(std::string_view(a).substr(i, parte));
    return l;
  }
  std::optional<std::string> AgregarLinea(const std::string& r, std::string_view linea) override {
    if (bitacora) bitacora->push_back("AgregarLinea");
    if (fallaEscribir.count(r)) return fallaEscribir[r];
    std::string& a = archivos[r];
    if (!a.empty() && a.back() == '\r')
      a += "\n";
    else if (!a.empty() && a.back() != '\n')
      a += "\r\n";
    a.append(linea);
    return std::nullopt;
  }
  std::optional<std::string> Reemplazar(const std::string& r, std::string_view c) override {
    if (fallaEscribir.count(r)) return fallaEscribir[r];
    archivos[r] = std::string(c);
    return std::nullopt;
  }
  bool PuedeEscribirEn(const std::string& d) override { return !escribibles.count(d) || escribibles[d]; }
  std::optional<std::string> CrearDirectorio(const std::string& d) override {
    if (fallaCrear.count(d)) return fallaCrear[d];
    creados.push_back(d);
    return std::nullopt;
  }

 private:
  LecturaArchivo Abrir(const std::string& r) {
    LecturaArchivo l;
    if (fallaLeer.count(r)) {
      l.resultado = LecturaArchivo::Resultado::Error;
      l.motivo = fallaLeer[r];
    } else if (!archivos.count(r)) {
      l.resultado = LecturaArchivo::Resultado::NoExiste;
    }
    return l;
  }
};
