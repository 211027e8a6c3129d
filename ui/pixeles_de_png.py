#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
'''Convierte un PNG de los recursos (RGBA de 8 bits, sin entrelazar) en los píxeles que QPixmap
guarda de él: palabras de 32 bits 0xAARRGGBB premultiplicadas por su transparencia
(QImage::Format_ARGB32_Premultiplied), en little-endian, fila tras fila. El programa las lee en su
lugar en vez de decodificar el PNG al arrancar; el PNG sigue siendo el original, y ui_dibujo compara
los dos píxel por píxel.

    pixeles_de_png.py ENTRADA.png SALIDA LADO'''

import struct
import sys
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        sys.exit(f'{path}: no es un PNG')
    pos, packed, width, height = 8, b'', 0, 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, bits, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            if (bits, colour, interlace) != (8, 6, 0):
                sys.exit(f'{path}: se esperaba RGBA de 8 bits sin entrelazar')
        elif kind in (b'gAMA', b'iCCP', b'sRGB', b'cHRM'):
            # Qt los guardaría junto a los píxeles; las palabras crudas no pueden.
            sys.exit(f'{path}: el bloque de color {kind.decode()} no se admite')
        elif kind == b'IDAT':
            packed += body
        pos += 12 + length
    raw = zlib.decompress(packed)
    stride = width * 4
    previous = bytearray(stride)
    rows = []
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + paeth(a, b, c)) & 0xFF
            elif kind != 0:
                sys.exit(f'{path}: filtro desconocido {kind}')
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def premultiply(x):
    '''qPremultiply de qrgb.h de Qt: el redondeo de Qt al convertir ARGB32 para un QPixmap.'''
    a = x >> 24
    t = (x & 0xff00ff) * a
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8
    t &= 0xff00ff
    x = ((x >> 8) & 0xff) * a
    x = x + ((x >> 8) & 0xff) + 0x80
    x &= 0xff00
    return x | t | (a << 24)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, target, side = sys.argv[1], sys.argv[2], int(sys.argv[3])
    width, height, rows = read_png(source)
    if (width, height) != (side, side):
        sys.exit(f'{source}: {width}×{height}, se esperaba {side}×{side}')
    words = []
    for line in rows:
        for x in range(width):
            r, g, b, a = line[x * 4:x * 4 + 4]
            words.append(premultiply((a << 24) | (r << 16) | (g << 8) | b))
    with open(target, 'wb') as f:
        f.write(struct.pack('<%dI' % len(words), *words))


if __name__ == '__main__':
    main()
