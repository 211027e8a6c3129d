// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fecha.h"

// El servicio de marcado del sistema operativo.
class ServicioMarcado {
 public:
  virtual ~ServicioMarcado() = default;
  // Bloquea hasta que el marcador termina; true si queda una conexión establecida.
  virtual bool Marcar() = 0;
  // true mientras haya conexión a Internet; se consulta en cada pulso, no debe esperar.
  virtual bool EstaConectado() = 0;
  // Termina la conexión que hizo Marcar; el resultado no interesa.
  virtual void Colgar() = 0;
  // Abandona el marcado en curso, cuando el programa debe terminar mientras marca: Marcar vuelve
  // pronto con false, y lo que se activó, ahora o después, se cierra. Sin marcado en curso, nada.
  virtual void CancelarMarcado() = 0;
};

// El temporizador de un segundo del medidor: que esté activo es que hay una conexión medida.
class Temporizador {
 public:
  virtual ~Temporizador() = default;
  virtual void Iniciar() = 0;
  virtual void Detener() = 0;
  virtual bool EstaActivo() const = 0;
};

enum class Botones { Aceptar };
enum class Icono { Ninguno, Exclamacion };

// Cuadros modales del sistema de ventanas.
class Dialogos {
 public:
  virtual ~Dialogos() = default;
  // El texto respondido, o nada si el usuario canceló.
  virtual std::optional<std::string> PedirTexto(const std::string& pregunta, const std::string& titulo,
                                                const std::string& predeterminado) = 0;
  virtual void MostrarMensaje(const std::string& texto, Botones botones, Icono icono, const std::string& titulo) = 0;
  // Una pregunta con "Sí" y "No"; true si respondió que sí.
  virtual bool Preguntar(const std::string& texto, const std::string& titulo) = 0;
  // Un texto de varias líneas para escribir o corregir, con su explicación encima: lo escrito (las
  // líneas terminadas en LF), o nada si el usuario canceló.
  virtual std::optional<std::string> EditarTexto(const std::string& titulo, const std::string& explicacion,
                                                 const std::string& texto) = 0;
};

class Reloj {
 public:
  virtual ~Reloj() = default;
  virtual FechaHora Ahora() = 0;
  // Un reloj que nunca retrocede, para medir lo transcurrido aunque cambie la hora del sistema.
  virtual std::chrono::milliseconds Monotono() = 0;
};

// Textos y números según la configuración regional del usuario.
class Regional {
 public:
  virtual ~Regional() = default;
  // Dos decimales, con los separadores y el signo regionales («1.234,50»).
  virtual std::string TextoImporte(float importe) const = 0;
  // Lo mismo para una cantidad exacta de centavos: -123450 es «-1.234,50».
  virtual std::string TextoCentavos(std::int64_t centavos) const = 0;
  // Lo mismo para una de cualquier tamaño, dada por sus cifras decimales sin signo («123450»).
  virtual std::string TextoCentavosEnCifras(std::string_view cifras, bool negativo) const = 0;
  // Un número escrito según la configuración regional; nada si no lo es.
  virtual std::optional<float> LeerNumero(std::string_view texto) const = 0;
  // Fecha corta y hora con segundos; la fecha sola a medianoche exacta.
  virtual std::string TextoFechaHora(FechaHora fecha) const = 0;
  // La forma más corta del número («12», no «12,0»).
  virtual std::string TextoNumero(double numero) const = 0;
  // Un precio como lo escribe el usuario: las cifras justas para devolver el mismo float, su marca
  // decimal y sin separador de miles («0,0125» o «0.0125»).
  virtual std::string TextoPrecio(float precio) const = 0;
  // Un precio escrito con la marca decimal regional y sin separador de miles; nada si no es un
  // número. Uno que no cabe en un double da infinito, con su signo; uno tan cerca del cero que un
  // double no lo distingue («1e-400»), el menor double distinto de cero, con su signo.
  virtual std::optional<double> LeerPrecio(std::string_view texto) const = 0;
  // Las marcas decimal y de miles regionales, en UTF-8: con ellas se explica una respuesta rechazada.
  virtual std::string MarcaDecimal() const = 0;
  virtual std::string MarcaMiles() const = 0;
  // Nombres de meses y días en castellano, aunque la configuración regional sea de otra lengua: los
  // del castellano de su país donde lo hay. «diciembre de 2026», abreviado «dic 2026».
  virtual std::string TextoMes(std::chrono::year_month mes, bool abreviado) const = 0;
  // «martes, 22 de diciembre de 2026», abreviado «mar 22».
  virtual std::string TextoDia(std::chrono::local_days dia, bool abreviado) const = 0;
};

struct LecturaArchivo {
  enum class Resultado { Leido, NoExiste, Error, DemasiadoGrande };
  Resultado resultado = Resultado::Leido;
  std::string contenido;  // solo en Leer
  std::string motivo;     // el del sistema, cuando hubo error
  bool cortado = false;   // Leer: el archivo sigue más allá de lo leído
};

// Lo que LeerPorPartes va leyendo, en orden; cada parte vale solo durante la llamada.
class ReceptorDeArchivo {
 public:
  virtual ~ReceptorDeArchivo() = default;
  // Lo que mide el archivo según el sistema, antes de la primera parte: sirve para reservar.
  virtual void Tamanio(std::uint64_t bytes) = 0;
  virtual void Recibir(std::string_view parte) = 0;
};

// Los archivos de datos. Solo se leen y se agregan archivos comunes (un enlace simbólico vale por
// el archivo al que lleva): una carpeta, una tubería o un dispositivo se rechazan con su motivo,
// sin abrirlos para esperar en ellos. Las escrituras no vuelven hasta que los datos están en el disco.
class Disco {
 public:
  virtual ~Disco() = default;
  virtual bool Existe(const std::string& ruta) = 0;
  // Los primeros `maximo` bytes del archivo; `cortado` si tiene más.
  [[nodiscard]] virtual LecturaArchivo Leer(const std::string& ruta, std::size_t maximo) = 0;
  // Todo el archivo, de a partes de tamaño acotado, sin tenerlo entero en memoria; DemasiadoGrande,
  // sin leer nada o en cuanto se pasa, si mide más de `maximo` bytes.
  [[nodiscard]] virtual LecturaArchivo LeerPorPartes(const std::string& ruta, std::uint64_t maximo,
                                                     ReceptorDeArchivo& receptor) = 0;
  // Agrega `linea` (con su CR LF) al final en una sola escritura, creando el archivo si falta;
  // si el archivo no termina en salto de línea (una escritura cortada), antepone CR LF para que
  // la línea nueva empiece en su propio renglón, o solo LF si termina en un CR suelto. Devuelve el
  // motivo si no pudo.
  [[nodiscard]] virtual std::optional<std::string> AgregarLinea(const std::string& ruta, std::string_view linea) = 0;
  // Crea el archivo o reemplaza su contenido sin riesgo: escribe uno temporal en la misma carpeta,
  // lo lleva al disco y recién entonces lo pone en lugar del anterior de una vez. Si algo falla, el
  // archivo anterior queda intacto; un enlace simbólico se reemplaza, nunca se sigue; un archivo de
  // solo lectura no se reemplaza.
  [[nodiscard]] virtual std::optional<std::string> Reemplazar(const std::string& ruta, std::string_view contenido) = 0;
  // Si se pueden crear archivos en el directorio.
  virtual bool PuedeEscribirEn(const std::string& directorio) = 0;
  [[nodiscard]] virtual std::optional<std::string> CrearDirectorio(const std::string& directorio) = 0;
};

class Programa {
 public:
  virtual ~Programa() = default;
  // Termina el programa en cuanto vuelve el control al bucle de eventos; un cuadro abierto se
  // cierra, y si el arranque no terminó, el programa sale sin llegar a mostrar la ventana.
  virtual void Terminar() = 0;
  // Desde que se llamó a Terminar: el arranque y las preguntas se dejan sin guardar nada.
  virtual bool TerminacionPedida() const = 0;
};

// Una sola copia del programa por carpeta de datos: dos que midieran la misma línea la anotarían dos
// veces. Se usa al arrancar, antes que cualquier otro puerto.
class CopiaUnica {
 public:
  enum class Resultado {
    Primera,     // la carpeta es de esta copia hasta que termine
    Entregada,   // otra copia la tiene y ya mostró su ventana
    NoResponde,  // otra copia la tiene y no contestó a tiempo
  };
  virtual ~CopiaUnica() = default;
  // Toma la carpeta para esta copia o, si otra la tiene, le pide que se muestre; espera a lo sumo
  // unos dos segundos. Una copia que murió sin soltarla no cuenta.
  virtual Resultado Ocupar(const std::string& directorio) = 0;
};

// Todo lo de afuera que usa el núcleo, reunido para pasarlo de una vez.
struct Puertos {
  ServicioMarcado& marcado;
  Temporizador& temporizador;
  Dialogos& dialogos;
  Reloj& reloj;
  Regional& regional;
  Disco& disco;
  Programa& programa;
};
