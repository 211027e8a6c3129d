// SPDX-License-Identifier: GPL-3.0-or-later
#include "regional_qt.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fakes.h"
#include "fecha.h"
#include "numero.h"
#include "tarifa.h"

namespace {

struct CasoImporte {
  const char* locale;
  float valor;
  const char* texto;
};

// es_ES no agrupa los enteros de cuatro cifras (1234,50) pero sí los más largos (12.345,50).
const CasoImporte kImportes[] = {
    {"es_AR", 0.04f, "0,04"},        {"es_AR", 0.0f, "0,00"},          {"es_AR", 1234.5f, "1.234,50"},
    {"es_AR", -0.04f, "-0,04"},      {"es_AR", 12345.5f, "12.345,50"}, {"es_AR", 1234567.25f, "1.234.567,25"},
    {"es_AR", 0.15f, "0,15"},        {"es_AR", 0.125f, "0,13"},        {"es_AR", -0.125f, "-0,13"},
    {"es_ES", 0.04f, "0,04"},        {"es_ES", 1234.5f, "1234,50"},    {"es_ES", 12345.5f, "12.345,50"},
    {"es_ES", -1234.5f, "-1234,50"}, {"es_ES", -0.04f, "-0,04"},       {"en_US", 0.04f, "0.04"},
    {"en_US", 1234.5f, "1,234.50"},  {"en_US", 12345.5f, "12,345.50"}, {"en_US", -0.04f, "-0.04"},
    {"en_US", 0.375f, "0.38"},
};

TEST(RegionalQt, TextoImporteConDosDecimalesYSeparadoresRegionales) {
  for (const CasoImporte& caso : kImportes) {
    EXPECT_EQ(RegionalQt(QLocale(caso.locale)).TextoImporte(caso.valor), caso.texto)
        << caso.locale << " " << caso.valor;
  }
}

// Un mismo adaptador recuerda el último importe: pedidos seguidos, repetidos o alternados (0 y -0
// incluidos) dan lo mismo que uno nuevo cada vez.
TEST(RegionalQt, TextoImporteRepetidoIgualQueElPrimero) {
  const RegionalQt regional(QLocale("es_AR"));
  const float valores[] = {0.0f, 0.0f, -0.0f, 0.0f, 0.04f, 0.04f, 0.0401f, -0.04f, 1234.5f, 1234.5f, 0.0f};
  for (int vuelta = 0; vuelta < 2; ++vuelta) {
    for (const float valor : valores) {
      EXPECT_EQ(regional.TextoImporte(valor), RegionalQt(QLocale("es_AR")).TextoImporte(valor)) << valor;
    }
  }
}

// Las cifras del informe, de centavos enteros: como el importe de una fila, también más allá de lo
// que un float o un double guardan exacto.
TEST(RegionalQt, TextoCentavosComoElImporteDeUnaFila) {
  const struct {
    const char* locale;
    std::int64_t centavos;
    const char* texto;
  } casos[] = {
      {"es_AR", 0, "0,00"},
      {"es_AR", 4, "0,04"},
      {"es_AR", -4, "-0,04"},
      {"es_AR", 123450, "1.234,50"},
      {"es_AR", 7542898, "75.428,98"},
      {"es_AR", 9007199254740993, "90.071.992.547.409,93"},
      {"es_AR", std::numeric_limits<std::int64_t>::max(), "92.233.720.368.547.758,07"},
      {"es_AR", std::numeric_limits<std::int64_t>::min(), "-92.233.720.368.547.758,08"},
      {"es_ES", 123450, "1234,50"},
      {"es_ES", 1234550, "12.345,50"},
      {"es_ES", -123450, "-1234,50"},
      {"en_US", 123450, "1,234.50"},
      {"en_US", -4, "-0.04"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(RegionalQt(QLocale(caso.locale)).TextoCentavos(caso.centavos), caso.texto)
        << caso.locale << " " << caso.centavos;
  }
}

struct CasoLectura {
  const char* locale;
  const char* texto;
  std::optional<float> valor;
};

const CasoLectura kLecturas[] = {
    {"es_AR", "0,0125", 0.0125f},
    {"es_AR", "0,0118", 0.0118f},
    {"es_AR", "1.234,5", 1234.5f},
    {"es_AR", "1234,5", 1234.5f},
    {"es_AR", "  0,5 ", 0.5f},
    {"es_AR", "-0,04", -0.04f},
    {"es_AR", "0", 0.0f},
    // Aquí el punto separa los miles: "0.0125" no es un número, en vez de ser 125 sin avisar.
    {"es_AR", "0.0125", std::nullopt},
    {"es_AR", "12.34,5", std::nullopt},
    {"es_AR", "", std::nullopt},
    {"es_AR", "   ", std::nullopt},
    {"es_AR", "abc", std::nullopt},
    {"es_AR", "0,01 pesos", std::nullopt},
    {"es_AR", "inf", std::nullopt},
    {"es_AR", "-inf", std::nullopt},
    {"es_AR", "nan", std::nullopt},
    {"es_AR", "NaN", std::nullopt},
    {"es_AR", "1e39", std::nullopt},
    {"es_ES", "1234,50", 1234.5f},
    {"es_ES", "12.345,50", 12345.5f},
    {"es_ES", "0,0125", 0.0125f},
    {"es_ES", "inf", std::nullopt},
    {"en_US", "0.0125", 0.0125f},
    {"en_US", "1,234.50", 1234.5f},
    {"en_US", "0,0125", std::nullopt},
    {"en_US", "nan", std::nullopt},
    {"en_US", "infinity", std::nullopt},
};

TEST(RegionalQt, LeerNumeroSegunLaConfiguracionRegionalYRechazaLoQueNoEsNumero) {
  for (const CasoLectura& caso : kLecturas) {
    const std::optional<float> leido = RegionalQt(QLocale(caso.locale)).LeerNumero(caso.texto);
    EXPECT_EQ(leido, caso.valor) << caso.locale << " «" << caso.texto << "»";
  }
}

// Centavos de más de 64 bits, con los miles y el signo de cada configuración regional: lo mismo que
// escribe Qt para un double que es un entero exacto (2^70 y más), aun con otras cifras (ar_EG) o
// con los miles de la India.
TEST(RegionalQt, TextoCentavosEnCifrasComoQtLosEnterosGrandes) {
  for (const char* nombre : {"es_AR", "en_US", "fr_FR", "de_CH", "en_IN", "ar_EG", "C"}) {
    const QLocale locale(nombre);
    const RegionalQt regional(locale);
    for (const int potencia : {70, 100, 127}) {
      const double pesos = std::ldexp(1.0, potencia);
      const std::string cifras = QString::number(pesos, 'f', 0).toStdString() + "00";
      EXPECT_EQ(regional.TextoCentavosEnCifras(cifras, false), locale.toString(pesos, 'f', 2).toStdString())
          << nombre << " 2^" << potencia;
      EXPECT_EQ(regional.TextoCentavosEnCifras(cifras, true), locale.toString(-pesos, 'f', 2).toStdString())
          << nombre << " -2^" << potencia;
    }
    // Lo chico, como TextoCentavos.
    for (const std::int64_t centavos : {std::int64_t{0}, std::int64_t{5}, std::int64_t{-5}, std::int64_t{123450},
                                        std::numeric_limits<std::int64_t>::max()}) {
      const std::string cifras = std::to_string(centavos < 0 ? -centavos : centavos);
      EXPECT_EQ(regional.TextoCentavosEnCifras(cifras, centavos < 0), regional.TextoCentavos(centavos))
          << nombre << " " << centavos;
    }
  }
  EXPECT_EQ(RegionalQt(QLocale("es_AR")).TextoCentavosEnCifras("100000001504746621987668885504015", false),
            "1.000.000.015.047.466.219.876.688.855.040,15");
  EXPECT_EQ(RegionalQt(QLocale("es_AR")).TextoCentavosEnCifras("0", true), "0,00");
}

TEST(RegionalQt, TextoPrecioConLasCifrasDelFloatYLaMarcaRegionalSinMiles) {
  const struct {
    const char* locale;
    float precio;
    const char* texto;
  } casos[] = {
      {"es_AR", 0.0125f, "0,0125"},      {"es_AR", 0.0118f, "0,0118"}, {"es_AR", 1250.5f, "1250,5"},
      {"es_AR", 12345678.f, "12345678"}, {"es_AR", 0.f, "0"},          {"es_ES", 0.0125f, "0,0125"},
      {"fr_FR", 0.0118f, "0,0118"},      {"en_US", 0.0125f, "0.0125"}, {"en_US", 0.0118f, "0.0118"},
      {"en_US", 1250.5f, "1250.5"},      {"C", 0.0125f, "0.0125"},     {"C", 0.0118f, "0.0118"},
      {"de_CH", 1234.5f, "1234.5"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(RegionalQt(QLocale(caso.locale)).TextoPrecio(caso.precio), caso.texto) << caso.locale;
  }
  EXPECT_EQ(RegionalQt(QLocale::c()).TextoPrecio(0.0125f), "0.0125");
}

TEST(RegionalQt, LeerPrecioNoAceptaSeparadorDeMilesNiLaOtraMarca) {
  const double inf = std::numeric_limits<double>::infinity();
  const double tiny = std::numeric_limits<double>::denorm_min();
  const struct {
    const char* locale;
    const char* texto;
    std::optional<double> valor;
  } casos[] = {
      {"es_AR", "0,0125", 0.0125},
      {"es_AR", " 0,5 ", 0.5},
      {"es_AR", "-0,04", -0.04},
      {"es_AR", "3,4e38", 3.4e38},
      {"es_AR", "1e400", inf},
      {"es_AR", "-1e400", -inf},
      {"es_AR", "0.012", std::nullopt},
      {"es_AR", "1.250", std::nullopt},
      {"es_AR", "1.234,5", std::nullopt},
      {"es_AR", "inf", std::nullopt},
      {"es_AR", "nan", std::nullopt},
      {"es_AR", "", std::nullopt},
      {"en_US", "0.0125", 0.0125},
      {"en_US", "1,234", std::nullopt},
      {"en_US", "1,234.5", std::nullopt},
      {"en_US", "0,0125", std::nullopt},
      {"en_US", "-inf", std::nullopt},
      {"C", "0.0118", 0.0118},
      {"C", "0,0118", std::nullopt},
      {"C", "1,250", std::nullopt},
      {"C", "abc", std::nullopt},
      // Demasiado cerca del cero para un double: es un número, el menor que no es cero.
      {"es_AR", "1e-400", tiny},
      {"es_AR", "-1,5E-400", -tiny},
      {"es_AR", "0e-400", 0.0},
      {"en_US", "2.5e-999", tiny},
      {"es_AR", "1,5e-4x0", std::nullopt},
      {"es_AR", "e-400", std::nullopt},
      {"es_AR", "1.5e-400", std::nullopt},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(RegionalQt(QLocale(caso.locale)).LeerPrecio(caso.texto), caso.valor)
        << caso.locale << " «" << caso.texto << "»";
  }
}

TEST(RegionalQt, MarcasDecimalYDeMiles) {
  EXPECT_EQ(RegionalQt(QLocale("es_AR")).MarcaDecimal(), ",");
  EXPECT_EQ(RegionalQt(QLocale("es_AR")).MarcaMiles(), ".");
  EXPECT_EQ(RegionalQt(QLocale("en_US")).MarcaDecimal(), ".");
  EXPECT_EQ(RegionalQt(QLocale("en_US")).MarcaMiles(), ",");
  EXPECT_EQ(RegionalQt(QLocale::c()).MarcaDecimal(), ".");
}

// Lo que se propone se vuelve a leer como el mismo precio, con las cifras de cada configuración
// (también las arábigas orientales).
TEST(RegionalQt, ElPrecioPropuestoSeLeeDeVueltaIgual) {
  std::vector<float> precios = {0.0125f, 0.0118f, 0.1f, 1.0f / 3, 1250.5f, 1e-7f, 1e20f, 1.5e29f};
  std::mt19937 azar(20261222);
  std::uniform_real_distribution<float> exponente(-6.0f, 6.0f);
  for (int i = 0; i < 2000; ++i) precios.push_back(std::pow(10.0f, exponente(azar)));
  for (const char* nombre : {"es_AR", "en_US", "C", "fr_FR", "de_CH", "ar_EG"}) {
    const RegionalQt regional{QLocale(nombre)};
    for (const float precio : precios) {
      const std::string texto = regional.TextoPrecio(precio);
      const auto leido = LeerPrecioRespondido(regional, texto);
      ASSERT_TRUE(std::holds_alternative<float>(leido)) << nombre << " «" << texto << "»";
      EXPECT_EQ(std::get<float>(leido), precio) << nombre << " «" << texto << "»";
    }
  }
}

// Las preguntas de precio del núcleo con la configuración regional de verdad, en las tres que importan:
// aceptar lo propuesto basta, y cada rechazo dice por qué con un ejemplo en la forma del usuario.
TEST(RegionalQt, LasPreguntasDePrecioEnCUTF8EnUSYEsAR) {
  const struct {
    const char* locale;
    const char* alta;
    const char* baja;
    const char* otraMarca;
    const char* motivoOtraMarca;
  } casos[] = {
      {"C", "0.0125", "0.0118", "0,0125",
       "El precio se escribe con punto decimal y sin separador de miles, por ejemplo 0.0125."},
      {"en_US", "0.0125", "0.0118", "1,234",
       "El precio se escribe con punto decimal y sin separador de miles, por ejemplo 0.0125."},
      {"es_AR", "0,0125", "0,0118", "0.012",
       "El precio se escribe con coma decimal y sin separador de miles, por ejemplo 0,0125."},
  };
  for (const auto& caso : casos) {
    Entorno e;
    RegionalQt regional{QLocale(caso.locale)};
    Puertos puertos{e.marcado, e.temporizador, e.dialogos, e.reloj, regional, e.disco, e.programa};

    // Aceptar las propuestas tal cual: la respuesta es el texto propuesto.
    e.dialogos.respuestas = {caso.alta, caso.baja};
    RespuestaPrecios r = PedirPrecios(puertos, Tarifa{0.0125f, 0.0118f}, AlCancelar::PreguntarLaOtra);
    ASSERT_EQ(e.dialogos.preguntas.size(), 2u) << caso.locale;
    EXPECT_EQ(e.dialogos.preguntas[0].predeterminado, caso.alta);
    EXPECT_EQ(e.dialogos.preguntas[1].predeterminado, caso.baja);
    EXPECT_EQ(r.fin, RespuestaPrecios::Fin::Respondidas);
    EXPECT_EQ(r.tarifa.sngPrecioAlta, 0.0125f) << caso.locale;
    EXPECT_EQ(r.tarifa.sngPrecioBaja, 0.0118f) << caso.locale;

    // La otra marca y luego una respuesta vacía: dos repreguntas con su porqué.
    e.dialogos.preguntas.clear();
    e.dialogos.respuestas = {caso.otraMarca, "", caso.alta, caso.baja};
    r = PedirPrecios(puertos, Tarifa{0.0125f, 0.0118f}, AlCancelar::PreguntarLaOtra);
    ASSERT_EQ(e.dialogos.preguntas.size(), 4u) << caso.locale;
    EXPECT_EQ(e.dialogos.preguntas[1].pregunta,
              std::string(caso.motivoOtraMarca) + "\n\nIngrese el valor por minuto para la hora alta (IVA incluido):");
    EXPECT_EQ(e.dialogos.preguntas[1].predeterminado, caso.otraMarca);
    EXPECT_EQ(e.dialogos.preguntas[2].predeterminado, caso.alta) << "vacía: vuelve la propuesta";
    EXPECT_EQ(r.tarifa.sngPrecioAlta, 0.0125f) << caso.locale;
  }
}

struct CasoFecha {
  const char* locale;
  FechaHora fecha;
  const char* texto;
};

const CasoFecha kFechas[] = {
    {"es_AR", CrearFechaHora(2024, 1, 2, 3, 4, 5), "2/1/24 03:04:05"},
    {"es_AR", CrearFechaHora(2024, 12, 31, 17, 17, 25), "31/12/24 17:17:25"},
    {"es_AR", CrearFechaHora(2024, 1, 2, 0, 0, 0), "2/1/24"},
    {"es_AR", CrearFechaHora(2024, 1, 2, 0, 0, 1), "2/1/24 00:00:01"},
    {"es_AR", CrearFechaHora(2024, 1, 2, 23, 59, 59), "2/1/24 23:59:59"},
    // El formato largo de hora de es_ES es "H:mm:ss (t)": no debe verse ni la zona ni sus paréntesis.
    {"es_ES", CrearFechaHora(2024, 1, 2, 3, 4, 5), "2/1/24 3:04:05"},
    {"es_ES", CrearFechaHora(2024, 1, 2, 0, 0, 0), "2/1/24"},
    {"en_US", CrearFechaHora(2024, 1, 2, 3, 4, 5), "1/2/24 3:04:05 AM"},
    {"en_US", CrearFechaHora(2024, 1, 2, 15, 4, 5), "1/2/24 3:04:05 PM"},
    {"en_US", CrearFechaHora(2024, 1, 2, 0, 0, 0), "1/2/24"},
};

TEST(RegionalQt, TextoFechaHoraConFechaCortaYHoraConSegundosSinZona) {
  for (const CasoFecha& caso : kFechas) {
    EXPECT_EQ(RegionalQt(QLocale(caso.locale)).TextoFechaHora(caso.fecha), caso.texto) << caso.locale;
  }
}

// La hora de cada configuración regional que Qt conoce, comparada con la que daba quitar la zona
// con una expresión regular (el programa ya no la usa, para no cargar su motor al arrancar).
TEST(RegionalQt, TextoFechaHoraDeCadaRegionIgualQueConExpresionRegular) {
  const auto referencia = [](const QLocale& locale) {
    QString limpio;
    bool entreComillas = false;
    for (const QChar c : locale.timeFormat(QLocale::LongFormat)) {
      if (c == u'\'') entreComillas = !entreComillas;
      if (!entreComillas && c == u't') continue;
      limpio.append(c);
    }
    limpio.remove(QRegularExpression(QStringLiteral("\\(\\s*\\)|\\[\\s*\\]")));
    return limpio.simplified();
  };
  const FechaHora momento = CrearFechaHora(2024, 11, 23, 21, 7, 9);
  int conZona = 0;
  for (const QLocale& locale :
       QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
    const QString esperado = locale.toString(QDate(2024, 11, 23), QLocale::ShortFormat) + u' ' +
                             locale.toString(QTime(21, 7, 9), referencia(locale));
    EXPECT_EQ(RegionalQt(locale).TextoFechaHora(momento), esperado.toStdString()) << locale.name().toStdString();
    if (locale.timeFormat(QLocale::LongFormat).contains(u'(')) ++conZona;
  }
  EXPECT_GT(conZona, 0) << "ninguna región con la zona entre paréntesis: la prueba no prueba nada";
}

struct CasoNombre {
  const char* locale;
  const char* mes;
  const char* mesAbreviado;
  const char* dia;
  const char* diaAbreviado;
};

// Los nombres van en castellano con cualquier configuración regional: C (la de una instalación nueva)
// y las de otras lenguas toman el castellano de su país o, si Qt no lo tiene, el de España.
const CasoNombre kNombres[] = {
    {"es_AR", "septiembre de 2026", "sept 2026", "martes, 22 de septiembre de 2026", "mar 22"},
    {"es_ES", "septiembre de 2026", "sept 2026", "martes, 22 de septiembre de 2026", "mar 22"},
    {"C", "septiembre de 2026", "sept 2026", "martes, 22 de septiembre de 2026", "mar 22"},
    {"en_US", "septiembre de 2026", "sept 2026", "martes, 22 de septiembre de 2026", "mar 22"},
    {"de_DE", "septiembre de 2026", "sept 2026", "martes, 22 de septiembre de 2026", "mar 22"},
};

TEST(RegionalQt, NombresDeMesesYDiasEnCastellanoConCualquierConfiguracion) {
  using namespace std::chrono;
  const local_days dia = floor<days>(CrearFechaHora(2026, 9, 22));
  for (const CasoNombre& caso : kNombres) {
    const RegionalQt regional{QLocale(caso.locale)};
    EXPECT_EQ(regional.TextoMes(year{2026} / September, false), caso.mes) << caso.locale;
    EXPECT_EQ(regional.TextoMes(year{2026} / September, true), caso.mesAbreviado) << caso.locale;
    EXPECT_EQ(regional.TextoDia(dia, false), caso.dia) << caso.locale;
    EXPECT_EQ(regional.TextoDia(dia, true), caso.diaAbreviado) << caso.locale;
  }
  // Cada mes y cada día de la semana con su nombre, no con el de otro.
  const RegionalQt regional{QLocale("es_AR")};
  EXPECT_EQ(regional.TextoMes(year{2027} / January, false), "enero de 2027");
  EXPECT_EQ(regional.TextoMes(year{2026} / December, true), "dic 2026");
  EXPECT_EQ(regional.TextoDia(floor<days>(CrearFechaHora(2026, 12, 20)), true), "dom 20");
  EXPECT_EQ(regional.TextoDia(floor<days>(CrearFechaHora(2026, 12, 23)), false), "miércoles, 23 de diciembre de 2026");
}

#ifndef _WIN32
// La zona horaria de la máquina no debe mover una hora registrada: un momento que el cambio de hora
// se saltea (o una medianoche que aquí no existe) se muestra como se escribió.
class ConZonaHoraria {
 public:
  explicit ConZonaHoraria(const char* tz) {
    if (const char* antes = std::getenv("TZ")) anterior_ = antes;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~ConZonaHoraria() {
    if (anterior_) {
      ::setenv("TZ", anterior_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> anterior_;
};

TEST(RegionalQt, TextoFechaHoraNoDependeDeLosCambiosDeHorario) {
  {
    ConZonaHoraria madrid("CET-1CEST,M3.5.0,M10.5.0/3");  // 2024-03-31 02:00 → 03:00
    EXPECT_EQ(RegionalQt(QLocale("es_ES")).TextoFechaHora(CrearFechaHora(2024, 3, 31, 2, 30, 0)), "31/3/24 2:30:00");
  }
  {
    ConZonaHoraria chile("<-04>4<-03>,M9.1.6/24,M4.1.6/24");  // 2023-09-03 00:00 → 01:00
    EXPECT_EQ(RegionalQt(QLocale("es_AR")).TextoFechaHora(CrearFechaHora(2023, 9, 3, 0, 0, 0)), "3/9/23");
    EXPECT_EQ(RegionalQt(QLocale("es_AR")).TextoFechaHora(CrearFechaHora(2023, 9, 3, 0, 30, 0)), "3/9/23 00:30:00");
  }
}
#endif

TEST(RegionalQt, TextoNumeroEnSuFormaMasCorta) {
  const struct {
    const char* locale;
    double numero;
    const char* texto;
    // clang-format off
  } casos[] = {
      {"es_AR", 12, "12"},         {"es_AR", 0, "0"},        {"es_AR", 1234, "1234"},
      {"es_AR", 10000000, "10000000"}, {"es_AR", 12.5, "12,5"}, {"es_ES", 12345, "12345"},
      {"en_US", 1234, "1234"},     {"en_US", 12.5, "12.5"},  {"en_US", 2147483647, "2147483647"},
  };
  // clang-format on
  for (const auto& caso : casos) {
    EXPECT_EQ(RegionalQt(QLocale(caso.locale)).TextoNumero(caso.numero), caso.texto) << caso.locale;
  }
}

// Muchos importes, elegidos donde el formato se equivoca: empates exactos de medio centavo (los
// múltiplos impares de 1/8 son exactos en binario), lo que produce el medidor (precio × minutos en
// precisión simple), negativos, diminutos, enormes y al azar.
std::vector<float> ImportesDePrueba() {
  std::vector<float> valores;
  for (int k = -20000; k <= 20000; ++k) valores.push_back(static_cast<float>(k) / 8.0f);
  for (float precio : {0.0125f, 0.0118f, 0.02f, 0.15f, 0.3333f}) {
    for (int minutos = 0; minutos <= 4000; ++minutos)
      valores.push_back(static_cast<float>(static_cast<double>(precio) * minutos));
  }
  std::mt19937 azar(20240102);
  std::uniform_real_distribution<float> centavos(-50.0f, 50.0f);
  std::uniform_real_distribution<float> exponente(-4.0f, 9.0f);
  for (int i = 0; i < 20000; ++i) {
    valores.push_back(centavos(azar));
    const float grande = std::pow(10.0f, exponente(azar));
    valores.push_back(i % 2 ? grande : -grande);
  }
  for (float extremo : {0.0f, -0.0f, 0.005f, -0.005f, 0.015f, 1e-30f, FLT_MIN, 1e20f, FLT_MAX, -FLT_MAX, 16777216.0f,
                        16777217.0f, 9999999.5f})
    valores.push_back(extremo);
  return valores;
}

TEST(RegionalQt, ElImporteMostradoEsElQueElResumenVuelveALeer) {
  const std::vector<float> valores = ImportesDePrueba();
  ASSERT_GT(valores.size(), 100000u);
  for (const char* nombre : {"es_AR", "es_ES", "en_US"}) {
    const RegionalQt regional{QLocale(nombre)};
    int distintos = 0;
    for (const float valor : valores) {
      const std::string texto = regional.TextoImporte(valor);
      const std::optional<float> leido = regional.LeerNumero(texto);
      const float esperado = ImporteMostrado(valor);
      if (!leido || *leido != esperado) {
        if (++distintos <= 10) {
          ADD_FAILURE() << nombre << ": " << valor << " se muestra «" << texto << "», se lee "
                        << (leido ? std::to_string(*leido) : "nada") << ", el núcleo suma " << esperado;
        }
      }
    }
    EXPECT_EQ(distintos, 0) << nombre;
  }
}

}  // namespace

namespace {

// Lo que muestra una cifra del informe es la suma de lo que muestran sus filas: los centavos que el
// núcleo toma de cada importe, vueltos texto, son el texto mismo de ese importe en la fila. (Salvo el
// signo de un cero: Qt muestra «-0,00» para -0,001, que también vale cero.)
TEST(RegionalQt, LosCentavosDelNucleoSonLosQueMuestraLaFila) {
  const std::vector<float> valores = ImportesDePrueba();
  for (const char* nombre : {"es_AR", "es_ES", "en_US"}) {
    const RegionalQt regional{QLocale(nombre)};
    int distintos = 0, sinCentavos = 0;
    for (const float valor : valores) {
      const std::optional<std::int64_t> centavos = CentavosMostrados(valor);
      if (!centavos) {
        ++sinCentavos;
        continue;
      }
      std::string fila = regional.TextoImporte(valor);
      if (*centavos == 0 && fila.front() == '-') fila.erase(0, 1);
      const std::string cifra = regional.TextoCentavos(*centavos);
      if (cifra != fila && ++distintos <= 10) {
        ADD_FAILURE() << nombre << ": " << valor << " se muestra «" << fila << "», sus centavos «" << cifra << "»";
      }
    }
    EXPECT_EQ(distintos, 0) << nombre;
    EXPECT_LT(sinCentavos, 10) << nombre;  // solo los enormes, como FLT_MAX
  }
}

}  // namespace
