// SPDX-License-Identifier: GPL-3.0-or-later
#include "lectura_en_dos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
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

// La pasada que anticipa las filas: los LF contados (más la última línea sin salto) y la primera
// línea leída como registro, entregado el archivo de a cualquier tamaño de parte; sin primer registro
// (un archivo chico, que falta, una primera línea ilegible o demasiado larga) no anticipa nada.
TEST(AnticipoDeRegistros, CuentaLasLineasYLeeLaPrimera) {
  // Bytes de todos los valores, los LF entre ellos, detrás de una primera línea buena: la cuenta
  // de a bloques de 64 contra la de a uno.
  std::mt19937 azar(11);
  std::string alAzar = kLinea;
  for (int i = 0; i < 5000; ++i) alAzar += static_cast<char>(azar() % 4 ? azar() % 256 : '\n');
  const auto saltosAlAzar = static_cast<std::size_t>(std::count(alAzar.begin(), alAzar.end(), '\n'));
  struct Caso {
    const char* nombre;
    std::string texto;
    std::uint64_t desde;
    std::optional<std::size_t> filas;  // nada: no anticipa
  };
  const std::string tres = kLinea + kOtra + kLinea;
  const Caso casos[] = {
      {"CR LF", tres, 0, 3},
      {"LF solos", "#2026-12-22 17:17:25#,#2026-12-22 17:29:40#,12,0.15\n" + kOtra + kOtra, 0, 3},
      {"la última sin salto", tres + kOtra.substr(0, kOtra.size() - 2), 0, 4},
      {"la última cortada en el CR", tres + kOtra.substr(0, kOtra.size() - 1), 0, 4},
      {"con marca UTF-8", "\xEF\xBB\xBF" + tres, 0, 3},
      // Una en blanco cuenta: la lectura dará otra cosa y la lista se ordenará de nuevo.
      {"una en blanco", kLinea + "\r\n" + kOtra, 0, 3},
      {"bytes al azar", alAzar, 0, saltosAlAzar + (alAzar.back() == '\n' ? 0 : 1)},
      {"la primera ilegible", "basura\r\n" + tres, 0, std::nullopt},
      {"la primera demasiado larga", std::string(kLargoMaximoDeLinea + 1, '9') + "\r\n" + tres, 0, std::nullopt},
      {"una sola línea sin salto", kLinea.substr(0, kLinea.size() - 2), 0, std::nullopt},
      {"vacío", "", 0, std::nullopt},
      {"chico, por debajo del mínimo", tres, kMinimoParaPartir, std::nullopt},
  };
  for (const Caso& caso : casos) {
    for (const std::size_t parte : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{1} << 16}) {
      SCOPED_TRACE(std::string(caso.nombre) + ", partes de " + std::to_string(parte));
      DiscoEnMemoria disco;
      disco.parte = parte;
      disco.archivos["activity.log"] = caso.texto;
      const Anticipo anticipo = AnticiparRegistros(disco, "activity.log", caso.desde);
      ASSERT_EQ(anticipo.primero.has_value(), caso.filas.has_value());
      if (!caso.filas) continue;
      EXPECT_EQ(anticipo.filas, *caso.filas);
      // La primera fila es la que da la lectura.
      const LecturaRegistros leido = LeerTextoRegistros(caso.texto);
      ASSERT_FALSE(leido.registros.empty());
      EXPECT_EQ(*anticipo.primero, leido.registros.front());
    }
  }
  DiscoEnMemoria disco;
  disco.fallaLeer["roto.log"] = "Error de entrada/salida";
  for (const char* ruta : {"falta.log", "roto.log"}) EXPECT_FALSE(AnticiparRegistros(disco, ruta, 0).primero) << ruta;
}

// La lectura aparte, en otro hilo, da lo de LeerRegistros y las cifras de ResumirGastos.
TEST(LecturaAparte, LeeYSumaComoSinHilo) {
  DirectorioTemporal dir;
  DiscoDelSistema disco;
  std::string texto;
  while (texto.size() < kMinimoParaPartir + 1000) texto += kLinea + kOtra + "mal\r\n";
  DirectorioTemporal::Escribir(dir / "activity.log", texto);
  const FechaHora ahora = CrearFechaHora(2026, 12, 22, 18);
  LecturaAparte aparte(disco, dir / "activity.log", ahora);
  EXPECT_TRUE(aparte.EnOtroHilo());
  const LecturaAparte::Hecho hecho = aparte.Terminar();
  EsperarIguales(hecho.leido, LeerRegistros(disco, dir / "activity.log"));
  EXPECT_TRUE(hecho.resumen == ResumirGastos(hecho.leido.lectura.registros, hecho.leido.siguientes, ahora));
  EXPECT_GT(hecho.resumen.curGastoTotal.centavos, 0);
}

}  // namespace
