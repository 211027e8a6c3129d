# SPDX-License-Identifier: GPL-3.0-or-later
'''Los textos fijos del programa que las pruebas en Python esperan en más de un archivo, escritos
una vez: si el programa cambia uno, la prueba cambia aquí (y en textos.h, el de las de C++). Un
texto con cifras (un tiempo, un importe) se sigue escribiendo entero donde se espera.'''

DEBE_CORTAR = 'Debe cortar antes de cerrar el programa!'
ATENCION = '¡Atención!'  # el título de ese aviso
PREGUNTA_ALTA = 'Ingrese el valor por minuto para la hora alta (IVA incluido):'
PREGUNTA_BAJA = 'Ingrese el valor por minuto para la hora baja (IVA incluido):'
SIN_PRECIOS = 'Debe configurar los precios antes de poder conectar'
NET_CFG_DANIADO = 'El archivo de tarifas net.cfg está dañado o no se puede leer. Ingrese los precios nuevamente.'
FALTA_EL_REGISTRO = 'No se encontró el archivo activity.log.'
DESCONECTADO = 'Cronotasa (Desconectado)'  # el tooltip del ícono
CAMBIAR_PRECIOS = 'Cambiar precios…'
GRAFICO_DE_GASTOS = 'Gráfico de gastos…'
HORARIO_DE_HORA_BAJA = 'Horario de hora baja…'
LIMITE_DE_GASTO = 'Límite de gasto…'
TITULO_INFORME = 'Cronotasa: Informes'
# Las dos etiquetas de la ventana principal, antes de lo que miden.
CONECTADO_DURANTE = 'Conectado durante:'
GASTADO_HASTA_EL_MOMENTO = 'Gastado hasta el momento:'
