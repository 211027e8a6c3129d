// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Falsos que graban, de los puertos del núcleo, para las pruebas que manejan el núcleo sin Qt.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "disco_en_memoria.h"
#include "numero.h"
#include "puertos.h"
#include "vista.h"

// Test doubles that answer the core with values set beforehand and keep what they were asked for
// later checks. Each has its own fields, and those with a bitacora pointer can also append to one
// shared vector, which shows the order of calls across ports. A null bitacora turns that log off.
// Time moves only when a test changes RelojFalso, and dialogs take their replies from queues
// instead of waiting. Entorno joins a set of them into one Puertos for the code under test.
struct VistaGrabada final : VistaPrincipal {
  std::vector<std::string> llamadas;
  // These keep just the latest text of each kind, while llamadas keeps the whole sequence with its
  // arguments.
  std::string tiempo, gasto, tooltip;
  void MostrarTiempo(const std::string& t) override {
    tiempo = t;
    llamadas.push_back("MostrarTiempo " + t);
  }
  void MostrarGasto(const std::string& t) override {
    gasto = t;
    llamadas.push_back("MostrarGasto " + t);
  }
  void MostrarTooltip(const std::string& t) override {
    tooltip = t;
    llamadas.push_back("MostrarTooltip " + t);
  }
  void MostrarConectado() override { llamadas.push_back("MostrarConectado"); }
  void MostrarDesconectado() override { llamadas.push_back("MostrarDesconectado"); }
  void DeshabilitarConectar() override { llamadas.push_back("DeshabilitarConectar"); }
  void DeshabilitarInforme() override { llamadas.push_back("DeshabilitarInforme"); }
  void HabilitarConectar() override { llamadas.push_back("HabilitarConectar"); }
  void CentrarEnPantalla() override { llamadas.push_back("CentrarEnPantalla"); }
  void ColocarIcono() override { llamadas.push_back("ColocarIcono"); }
  void Ocultar() override { llamadas.push_back("Ocultar"); }
  void Mostrar() override { llamadas.push_back("Mostrar"); }
  void AvisarLineaCortada(const std::string& titulo, const std::string& texto) override {
    llamadas.push_back("AvisarLineaCortada " + titulo + " | " + texto);
    // The shared log gets the bare name, without title or text, so order checks don't depend on
    // the wording.
    if (bitacora) bitacora->push_back("AvisarLineaCortada");
  }
  void AvisarLimite(const std::string& titulo, const std::string& texto) override {
    llamadas.push_back("AvisarLimite " + titulo + " | " + texto);
  }
  // Not owned: the vector belongs to the test and must outlive the calls made here.
  std::vector<std::string>* bitacora = nullptr;
};

struct MarcadoFalso final : ServicioMarcado {
  bool marcaConExito = true;
  // Independent of Marcar and Colgar, which only count. A test that wants the line to drop or come
  // up must change this itself.
  bool conectado = true;
  int marcados = 0, colgados = 0, cancelados = 0;
  std::vector<std::string>* bitacora = nullptr;  // para ver el orden frente a otros puertos
  bool Marcar() override {
    ++marcados;
    return marcaConExito;
  }
  bool EstaConectado() override { return conectado; }
  void Colgar() override {
    ++colgados;
    if (bitacora) bitacora->push_back("Colgar");
  }
  void CancelarMarcado() override {
    ++cancelados;
    if (bitacora) bitacora->push_back("CancelarMarcado");
  }
};

// Holds only the running flag and produces no beats, so starting it makes nothing happen by
// itself.
struct TemporizadorFalso final : Temporizador {
  bool activo = false;
  std::vector<std::string>* bitacora = nullptr;
  void Iniciar() override { activo = true; }
  void Detener() override {
    activo = false;
    if (bitacora) bitacora->push_back("Detener");
  }
  bool EstaActivo() const override { return activo; }
};

struct Mensaje {
  std::string texto;
  Botones botones;
  Icono icono;
  std::string titulo;
};

struct Pregunta {
  std::string pregunta, titulo, predeterminado;
};

struct DialogosGrabados final : Dialogos {
  // Consumed from the front, one per PedirTexto call; once it is empty, further calls count as
  // Cancel.
  std::deque<std::optional<std::string>> respuestas;  // nullopt: Cancelar
  std::vector<Pregunta> preguntas;
  std::vector<Mensaje> mensajes;
  std::vector<std::string>* bitacora = nullptr;
  // Se pide terminar mientras está abierto el cuadro número `terminarEnCuadro` (desde 0, preguntas y
  // mensajes juntos): como el adaptador real, el cuadro se cierra sin respuesta.
  Programa* programa = nullptr;
  // The default -1 matches no box, because cuadros counts up from 0.
  int terminarEnCuadro = -1;
  int cuadros = 0;
  std::optional<std::string> PedirTexto(const std::string& p, const std::string& t, const std::string& d) override {
    preguntas.push_back({p, t, d});
    // Checked before the queue, so a box closed by termination leaves its prepared reply for the
    // next question.
    if (TerminarAhora()) return std::nullopt;
    if (respuestas.empty()) return std::nullopt;
    auto r = respuestas.front();
    respuestas.pop_front();
    return r;
  }
  void MostrarMensaje(const std::string& texto, Botones b, Icono i, const std::string& titulo) override {
    mensajes.push_back({texto, b, i, titulo});
    if (bitacora) bitacora->push_back("MostrarMensaje");
    // The result is ignored because a message has no answer, but the call is still needed to count
    // the box.
    TerminarAhora();
  }
  // Las preguntas de sí o no: sin respuesta preparada, "No".
  std::deque<bool> siNo;
  std::vector<Mensaje> preguntasSiNo;
  bool Preguntar(const std::string& texto, const std::string& titulo) override {
    // Preguntar receives no buttons or icon, so those two fields are fixed fillers that let
    // Mensaje be reused.
    preguntasSiNo.push_back({texto, Botones::Aceptar, Icono::Ninguno, titulo});
    // TerminarAhora must stay on the left: with siNo.empty() first, an unanswered question would
    // skip the count and shift the number of every later box.
    if (TerminarAhora() || siNo.empty()) return false;
    const bool si = siNo.front();
    siNo.pop_front();
    return si;
  }
  // Los cuadros de edición: lo que mostraban y lo que se escribe en cada uno (nullopt: Cancelar).
  struct Edicion {
    std::string titulo, explicacion, texto;
  };
  std::vector<Edicion> ediciones;
  std::deque<std::optional<std::string>> escritos;
  std::optional<std::string> EditarTexto(const std::string& titulo, const std::string& explicacion,
                                         const std::string& texto) override {
    ediciones.push_back({titulo, explicacion, texto});
    // Same order as in Preguntar: the box is counted even when escritos is empty.
    if (TerminarAhora() || escritos.empty()) return std::nullopt;
    auto escrito = escritos.front();
    escritos.pop_front();
    return escrito;
  }

 private:
  bool TerminarAhora() {
    // The increment comes first in the condition, so boxes are counted even without a programa.
    // With terminarEnCuadro = 1, the first box compares 0 and goes on, the second compares 1 and
    // calls Terminar, and the third compares 2 and goes on.
    if (cuadros++ != terminarEnCuadro || !programa) return false;
    programa->Terminar();
    return true;
  }
};

struct RelojFalso final : Reloj {
  FechaHora ahora{};
  std::chrono::milliseconds monotono{0};
  FechaHora Ahora() override { return ahora; }
  std::chrono::milliseconds Monotono() override { return monotono; }
  void Avanzar(std::chrono::milliseconds ms) {
    monotono += ms;
    // The wall clock takes whole seconds only, and the remainder is not carried over: Avanzar(1500
    // ms) adds 1500 ms to monotono and 1 s to ahora, while two calls of 500 ms add 1000 ms and
    // nothing.
    ahora += std::chrono::floor<std::chrono::seconds>(ms);
  }
};

// Como la configuración regional de Argentina: coma decimal, punto de miles.
struct RegionalArgentina : Regional {
  std::string TextoImporte(float importe) const override {
    char cifras[64];
    // Los empates van lejos del cero, como en QLocale.
    std::snprintf(cifras, sizeof cifras, "%.2f", static_cast<double>(ImporteMostrado(importe)));
    std::string s(cifras);
    const bool negativo = s.front() == '-';
    if (negativo) s.erase(0, 1);
    // Drops the decimal mark and two decimals, so the mark printed by snprintf is never copied.
    // For "-1234.50" the sign is already off, entera is "1234", and the result is "-1.234,50".
    std::string entera = s.substr(0, s.size() - 3);
    std::string agrupada;
    for (std::size_t i = 0; i < entera.size(); ++i) {
      // A dot goes in when the digits left are a multiple of three. In "1234567" that is at i = 1
      // (6 left) and i = 4 (3 left), giving "1.234.567"; i > 0 avoids a leading dot in "123".
      if (i > 0 && (entera.size() - i) % 3 == 0) agrupada.push_back('.');
      agrupada.push_back(entera[i]);
    }
    return (negativo ? "-" : "") + agrupada + "," + s.substr(s.size() - 2);
  }
  std::string TextoCentavos(std::int64_t centavos) const override {
    const bool negativo = centavos < 0;
    // Negated as unsigned because the lowest int64 has no positive counterpart: it becomes
    // 9223372036854775808 instead of overflowing.
    const std::uint64_t absolutos =
        negativo ? 0 - static_cast<std::uint64_t>(centavos) : static_cast<std::uint64_t>(centavos);
    return TextoCentavosEnCifras(std::to_string(absolutos), negativo);
  }
  std::string TextoCentavosEnCifras(std::string_view cifras, bool negativo) const override {
    // Pads to three digits so there is at least one before the comma: "5" becomes "005" and then
    // "0,05", and an empty text gives "0,00".
    const std::string todas = std::string(cifras.size() < 3 ? 3 - cifras.size() : 0, '0') + std::string(cifras);
    const std::string entera = todas.substr(0, todas.size() - 2);
    std::string agrupada;
    for (std::size_t i = 0; i < entera.size(); ++i) {
      if (i > 0 && (entera.size() - i) % 3 == 0) agrupada.push_back('.');
      agrupada.push_back(entera[i]);
    }
    // A zero amount loses its minus sign, however many zeros it is written with.
    const bool cero = todas.find_first_not_of('0') == std::string::npos;
    return (negativo && !cero ? "-" : "") + agrupada + "," + todas.substr(todas.size() - 2);
  }
  std::optional<float> LeerNumero(std::string_view texto) const override {
    std::string c;
    for (char ch : texto) {
      // Dots are dropped wherever they stand, so "1.234,5" reads as 1234.5 and "1.5" as 15.
      // LeerPrecio is strict about this.
      if (ch == '.') continue;
      c.push_back(ch == ',' ? '.' : ch);
    }
    if (c.empty()) return std::nullopt;
    char* fin = nullptr;
    const float v = std::strtof(c.c_str(), &fin);
    // Rejects anything strtof did not consume, such as the second comma in "1,2,3" or a text with
    // no number.
    if (*fin != '\0') return std::nullopt;
    return v;
  }
  std::string TextoFechaHora(FechaHora f) const override {
    using namespace std::chrono;
    // floor rather than truncation keeps the time of day from being negative for dates before
    // 1970.
    const auto dia = floor<days>(f);
    const year_month_day ymd{dia};
    const hh_mm_ss hms{f - dia};
    char t[64];
    // Day and month go unpadded and the year keeps two digits: 10 May 2024 at 17:17:25 gives
    // "10/5/24 17:17:25".
    std::snprintf(t, sizeof t, "%u/%u/%02d %02ld:%02ld:%02ld", unsigned(ymd.day()), unsigned(ymd.month()),
                  int(ymd.year()) % 100, long(hms.hours().count()), long(hms.minutes().count()),
                  long(hms.seconds().count()));
    return t;
  }
  std::string TextoNumero(double n) const override {
    char t[64];
    // %g keeps six significant digits, so 1234567 comes out as "1.23457e+06"; decimal_ is not
    // applied here.
    std::snprintf(t, sizeof t, "%g", n);
    return t;
  }
  std::string TextoPrecio(float precio) const override {
    std::string cifras = TextoDecimalArchivo(precio);
    for (char& c : cifras) {
      if (c == '.') c = decimal_[0];
    }
    return cifras;
  }
  // Estricto: la marca decimal, a lo sumo una vez; ni la otra marca ni la de miles.
  std::optional<double> LeerPrecio(std::string_view texto) const override {
    std::string c(texto);
    for (char& ch : c) {
      // The decimal mark is tested before the rejected ones, since it is itself a comma or a dot.
      // With a comma, "0,0125" becomes "0.0125" and "1.234,5" fails at its dot. A repeated mark
      // passes this loop and fails at the fin check.
      if (ch == decimal_[0]) {
        ch = '.';
      } else if (ch == '.' || ch == ',') {
        return std::nullopt;
      }
    }
    if (c.empty()) return std::nullopt;
    char* fin = nullptr;
    const double v = std::strtod(c.c_str(), &fin);
    // strtod also accepts words such as "inf" and "nan"; the letter search turns down the
    // infinities that isnan lets through.
    if (*fin != '\0' || std::isnan(v) || c.find_first_of("iInN") != std::string::npos) return std::nullopt;
    // Como el adaptador: lo que un double no distingue del cero es el menor double, con su signo.
    if (v == 0 && c.find_first_of("123456789") < c.find_first_of("eE"))
      return std::copysign(std::numeric_limits<double>::denorm_min(), c[0] == '-' ? -1 : 1);
    // A zero gets here only when no nonzero digit precedes the exponent: "0e5" stays 0, while
    // "1e-400" has already returned the smallest double.
    return v;
  }
  std::string MarcaDecimal() const override { return decimal_; }
  std::string MarcaMiles() const override { return miles_; }
  std::string TextoMes(std::chrono::year_month mes, bool abreviado) const override {
    static const char* const kMeses[] = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                                         "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
    // The month must be from 1 to 12, as it indexes the table directly.
    const std::string nombre = kMeses[static_cast<unsigned>(mes.month()) - 1];
    const std::string anio = std::to_string(static_cast<int>(mes.year()));
    // substr counts bytes, which works because the first three letters of each month are ASCII.
    return abreviado ? nombre.substr(0, 3) + " " + anio : nombre + " de " + anio;
  }
  std::string TextoDia(std::chrono::local_days dia, bool abreviado) const override {
    static const char* const kDias[] = {"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"};
    // A separate table, because cutting "miércoles" or "sábado" at three bytes would split or drop
    // letters: the accented ones take two bytes in UTF-8.
    static const char* const kAbreviados[] = {"dom", "lun", "mar", "mié", "jue", "vie", "sáb"};
    const std::chrono::year_month_day ymd{dia};
    // c_encoding gives 0 for Sunday, hence the tables start at domingo. For 10 May 2024 it is 5:
    // "vie 10", or "viernes, 10 de mayo de 2024".
    const unsigned semana = std::chrono::weekday{dia}.c_encoding();
    const std::string numero = std::to_string(static_cast<unsigned>(ymd.day()));
    if (abreviado) return std::string(kAbreviados[semana]) + " " + numero;
    return std::string(kDias[semana]) + ", " + numero + " de " + TextoMes(ymd.year() / ymd.month(), false);
  }

 protected:
  // Must hold one single-byte character, since TextoPrecio and LeerPrecio use only decimal_[0].
  std::string decimal_ = ",";
  std::string miles_ = ".";
};

// Como en_US o C (la de una instalación nueva de Debian): punto decimal, coma de miles. Solo los
// precios cambian; los importes se ven como en Argentina.
struct RegionalConPunto final : RegionalArgentina {
  // Replaces the marks after the base has set its own. LeerPrecio then rejects commas, but
  // LeerNumero still takes them as decimal.
  RegionalConPunto() {
    decimal_ = ".";
    miles_ = ",";
  }
};

struct ProgramaFalso final : Programa {
  int terminado = 0;
  // Only counts and returns, so the caller keeps running; from then on TerminacionPedida answers
  // true.
  void Terminar() override { ++terminado; }
  bool TerminacionPedida() const override { return terminado > 0; }
};

// La otra copia que ya tiene la carpeta, o ninguna: responde lo que se le dio y anota qué se le pidió.
struct CopiaUnicaFalsa final : CopiaUnica {
  Resultado resultado = Resultado::Primera;
  std::vector<std::string> pedidas;
  Resultado Ocupar(const std::string& directorio) override {
    // Noted whatever the result, and asking again gives the same answer until the test changes
    // resultado.
    pedidas.push_back(directorio);
    return resultado;
  }
};

// Todos los falsos juntos, ya enchufados.
struct Entorno {
  MarcadoFalso marcado;
  TemporizadorFalso temporizador;
  DialogosGrabados dialogos;
  RelojFalso reloj;
  RegionalArgentina regional;
  DiscoEnMemoria disco;
  ProgramaFalso programa;
  // Must stay last: members are initialized in declaration order and this one is built from those
  // above. It refers to them, so a copied Entorno would still reach the original fakes.
  // dialogos.programa and the bitacora pointers stay null until a test sets them.
  Puertos puertos{marcado, temporizador, dialogos, reloj, regional, disco, programa};
};
