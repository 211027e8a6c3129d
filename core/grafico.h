// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "fecha.h"
#include "registro.h"
#include "resumen.h"

// Los meses y los días que muestra el gráfico de gastos, contando el actual.
constexpr std::size_t kMesesDelGrafico = 12;
constexpr std::size_t kDiasDelGrafico = 30;

// Una barra del gráfico: lo gastado en las conexiones que empezaron en un mes o un día.
struct BarraGasto {
  std::chrono::local_days desde{};  // el primer día del mes, o el día
  CifraGasto cifra;                 // sumada como las cifras del informe
  std::size_t conexiones = 0;

  friend bool operator==(const BarraGasto&, const BarraGasto&) = default;
};

struct GraficoGastos {
  std::vector<BarraGasto> meses;  // kMesesDelGrafico, del más viejo al actual
  std::vector<BarraGasto> dias;   // kDiasDelGrafico, del más viejo a hoy
};

// Las barras de los últimos meses y días hasta hoy, con todos los períodos aunque estén vacíos.
// Una fila cuenta en el mes y el día en que empezó; las de días que todavía no llegaron (un reloj
// que estaba adelantado) no cuentan en ninguno.
GraficoGastos GraficarGastos(std::span<const RegistroSesion> filas, FechaHora ahora);

class Regional;

// «sin conexiones», «1 conexión», «3 conexiones».
std::string TextoConexiones(std::size_t conexiones);

// Lo que se dice de una barra, en dos renglones: el período entero y su gasto con sus conexiones
// («domingo, 29 de noviembre de 2026» y «$ 3,52, 3 conexiones»).
struct DetalleBarra {
  std::string periodo;
  std::string gasto;
};
DetalleBarra DetallarBarra(const BarraGasto& barra, bool porMes, const Regional& regional);

// Los nombres bajo una barra: `arriba` va bajo cada una (el número del día, o el mes abreviado);
// `abajo`, donde empieza un mes (o un año) y bajo la primera, para que se sepa de cuál es
// («nov 2026», o «2026»); vacío en las demás.
struct EtiquetaBarra {
  std::string arriba;
  std::string abajo;
};
std::vector<EtiquetaBarra> EtiquetarBarras(std::span<const BarraGasto> barras, bool porMes, const Regional& regional);

// Para quien no ve el gráfico: el período que cubre, la barra más alta y el total.
std::string DescribirGrafico(std::span<const BarraGasto> barras, bool porMes, const Regional& regional);

// El renglón que explica un gráfico vacío: antes de la primera conexión (sin activity.log, o sin
// registros en él) o con registros que quedan todos fuera de los meses del gráfico; vacío si hay
// algo que mostrar o si la lectura tiene su propio aviso.
std::string RenglonDelGrafico(const LecturaRegistros& lectura, bool hayFilas, const GraficoGastos& grafico);

// El aviso de la lectura para el gráfico: el de AvisoDeLectura, salvo que falte activity.log,
// que antes de la primera conexión es lo esperable y no merece un cuadro.
std::string AvisoDelGrafico(const LecturaRegistros& lectura, bool hayFilas);

// Lo que se dice cuando la parte del programa que dibuja el gráfico (una biblioteca aparte, que se
// carga la primera vez que se lo abre) falta o no se puede cargar: `ruta` es la que se buscó.
std::string AvisoGraficoNoDisponible(const std::string& ruta, bool existe);
