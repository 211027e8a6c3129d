// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Los textos fijos del programa que las pruebas esperan en más de un archivo, escritos una vez:
// si el programa cambia uno, la prueba cambia aquí (y en textos.py, el de las pruebas en Python).
// Un texto con cifras (un tiempo, un importe) se sigue escribiendo entero donde se espera.
namespace textos {

inline constexpr const char* kDebeCortar = "Debe cortar antes de cerrar el programa!";
inline constexpr const char* kAtencion = "¡Atención!";  // el título de ese aviso
inline constexpr const char* kPreguntaAlta = "Ingrese el valor por minuto para la hora alta (IVA incluido):";
inline constexpr const char* kPreguntaBaja = "Ingrese el valor por minuto para la hora baja (IVA incluido):";
inline constexpr const char* kSinPrecios = "Debe configurar los precios antes de poder conectar";
inline constexpr const char* kNetCfgDaniado =
    "El archivo de tarifas net.cfg está dañado o no se puede leer. Ingrese los precios nuevamente.";
inline constexpr const char* kFaltaElRegistro = "No se encontró el archivo activity.log.";
inline constexpr const char* kDesconectado = "Cronotasa (Desconectado)";  // el tooltip del ícono
inline constexpr const char* kCambiarPrecios = "Cambiar precios…";
inline constexpr const char* kGraficoDeGastos = "Gráfico de gastos…";
inline constexpr const char* kHorarioDeHoraBaja = "Horario de hora baja…";
inline constexpr const char* kLimiteDeGasto = "Límite de gasto…";
inline constexpr const char* kTituloInforme = "Cronotasa: Informes";
// Las dos etiquetas de la ventana principal, antes de lo que miden.
inline constexpr const char* kConectadoDurante = "Conectado durante:";
inline constexpr const char* kGastadoHastaElMomento = "Gastado hasta el momento:";

}  // namespace textos
