// SPDX-License-Identifier: GPL-3.0-or-later
#include "lectura_en_dos.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "directorio_temporal.h"
#include "disco_del_sistema.h"
#include "disco_en_memoria.h"
#include "registro.h"

namespace {

const std::string kLinea = "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15\r\n";
const std::string kOtra = "#2026-11-30 23:50:00#,#2026-12-01 00:10:00#,20,0.25\r\n";

std::vector<RegistroSesion> Juntos(const LecturaEnDos& leido) {
  std::vector<RegistroSesion> todos = leido.lectura.registros;
  todos.insert(todos.end(), leido.siguientes.begin(), leido.siguientes.end());
  return todos;
}

void EsperarIguales(const LecturaEnDos& partido, const LecturaRegistros& uno) {
  EXPECT_EQ(Juntos(partido), uno.registros);
  EXPECT_EQ(partido.lectura.falta, uno.falta);
  EXPECT_EQ(partido.lectura.error, uno.error);
  EXPECT_EQ(partido.lectura.demasiadoGrande, uno.demasiadoGrande);
  EXPECT_EQ(partido.lectura.sinMemoria, uno.sinMemoria);
  EXPECT_EQ(partido.lectura.lineasIlegibles, uno.lineasIlegibles);
  EXPECT_EQ(partido.lectura.primeraIlegible, uno.primeraIlegible);
}

// Un activity.log de verdad, más grande que el mínimo para partirlo: con marca UTF-8 al comienzo,
// una línea en medio que empieza con la marca (ilegible: la marca solo vale al comienzo),
// líneas en blanco, una cortada, otra con LF solo y una demasiado larga en la segunda mitad.
TEST(LecturaEnDos, UnRegistroGrandeEnDiscoDaLoMismoQueUnSoloLector) {
  const std::size_t lineas = kMinimoParaPartir / kLinea.size() + 10;
  struct Caso {
    const char* nombre;
    std::string texto;
  };
  std::string mitades;
  for (std::size_t i = 0; i < lineas / 2; ++i) mitades += i % 3 ? kLinea : kOtra;
  const std::string largo(kLargoMaximoDeLinea + 1, '9');
  const Caso casos[] = {
      {"sin ilegibles", "\xEF\xBB\xBF" + mitades + mitades},
      {"ilegibles solo en la segunda mitad", mitades + "\xEF\xBB\xBF" + kLinea + mitades +
                                                 "\r\n  \r\nno es un registro\n" + largo + "\r\n" + kOtra +
                                                 kLinea.substr(0, 30)},
      {"ilegibles en las dos mitades", "mal\r\n" + mitades + mitades + "#2026-13-01#,#2026-13-01#,1,1\r"},
  };
  DirectorioTemporal dir;
  DiscoDelSistema disco;
  for (const Caso& caso : casos) {
    DirectorioTemporal::Escribir(dir / "activity.log", caso.texto);
    const LecturaEnDos partido = LeerRegistrosEnDos(disco, dir / "activity.log");
    // Se partió de verdad, en dos listas de más o menos la mitad cada una.
    EXPECT_GT(partido.siguientes.size(), lineas / 4) << caso.nombre;
    EXPECT_GT(partido.lectura.registros.size(), lineas / 4) << caso.nombre;
    SCOPED_TRACE(caso.nombre);
    EsperarIguales(partido, LeerRegistros(disco, dir / "activity.log"));
  }
}

// Sin archivo, con un error al leerlo, vacío o chico (un solo lector): lo mismo que LeerRegistros.
TEST(LecturaEnDos, LosCasosSinPartirSonLosDeLeerRegistros) {
  DiscoEnMemoria disco;
  disco.fallaLeer["roto.log"] = "Error de entrada/salida";
  disco.archivos["vacio.log"] = "";
  disco.archivos["chico.log"] = kLinea + "mal\r\n" + kOtra;
  for (const char* ruta : {"falta.log", "roto.log", "vacio.log", "chico.log"}) {
    SCOPED_TRACE(ruta);
    const LecturaEnDos partido = LeerRegistrosEnDos(disco, ruta);
    EXPECT_TRUE(partido.siguientes.empty());
    EsperarIguales(partido, LeerRegistros(disco, ruta));
  }
  // Una carpeta en lugar del archivo: el mismo motivo.
  DirectorioTemporal dir;
  DiscoDelSistema enDisco;
  std::filesystem::create_directory(RutaUtf8(dir / "activity.log"));
  EXPECT_FALSE(LeerRegistrosEnDos(enDisco, dir / "activity.log").lectura.error.empty());
  EsperarIguales(LeerRegistrosEnDos(enDisco, dir / "activity.log"), LeerRegistros(enDisco, dir / "activity.log"));
}

}  // namespace
