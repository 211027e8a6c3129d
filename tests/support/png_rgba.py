# SPDX-License-Identifier: GPL-3.0-or-later
'''Los píxeles de un PNG, leídos por ImageMagick (paquete imagemagick): un lector ajeno al del
programa, que hace con sus PNG los píxeles de los íconos al compilar; así una falla de aquel no se
repite en lo que las pruebas esperan.'''

import struct
import subprocess

CONVERT = '/usr/bin/convert'  # el de ImageMagick


def leer_png(ruta):
    '''Ancho, alto y filas de bytes RGBA (8 bits por canal) del PNG.'''
    with open(ruta, 'rb') as f:
        cabecera = f.read(24)
    if cabecera[:8] != b'\x89PNG\r\n\x1a\n' or cabecera[12:16] != b'IHDR':
        raise ValueError(f'{ruta}: no es un PNG')
    ancho, alto = struct.unpack('>II', cabecera[16:24])
    crudo = subprocess.run([CONVERT, ruta, '-depth', '8', 'rgba:-'], check=True, capture_output=True,
                           timeout=60).stdout
    fila = ancho * 4
    if len(crudo) != fila * alto:
        raise ValueError(f'{ruta}: ImageMagick dio {len(crudo)} bytes para {ancho}×{alto}')
    return ancho, alto, [crudo[y * fila:(y + 1) * fila] for y in range(alto)]
