// SPDX-License-Identifier: GPL-3.0-or-later
#include "regional_qt.h"

#include <QDateTime>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "numero.h"

namespace {

// Sin los paréntesis y corchetes que quedaron vacíos, con o sin blancos dentro («( )», «[]»). A
// mano y no con una expresión regular, que al arrancar cuesta cargar y compilar su motor.
QString SinParentesisVacios(const QString& texto) {
  QString limpio;
  for (qsizetype i = 0; i < texto.size(); ++i) {
    const QChar c = texto.at(i);
    const QChar cierre = c == u'(' ? QChar(u')') : c == u'[' ? QChar(u']') : QChar();
    if (!cierre.isNull()) {
      qsizetype j = i + 1;
      while (j < texto.size() && texto.at(j).isSpace()) ++j;
      if (j < texto.size() && texto.at(j) == cierre) {
        i = j;
        continue;
      }
    }
    limpio.append(c);
  }
  return limpio;
}

// Los formatos largos de hora de Qt llevan la zona ("t", a veces entre paréntesis o corchetes), que
// aquí no va: las fechas del registro no tienen zona.
QString SinZonaHoraria(const QString& formato) {
  QString limpio;
  bool entreComillas = false;
  for (const QChar c : formato) {
    if (c == u'\'') entreComillas = !entreComillas;
    if (!entreComillas && c == u't') continue;
    limpio.append(c);
  }
  return SinParentesisVacios(limpio).simplified();
}

// El castellano del país de la configuración regional; donde Qt no lo tiene, el de España.
QLocale Castellano(const QLocale& locale) {
  if (locale.language() == QLocale::Spanish) return locale;
  return QLocale(QLocale::Spanish, locale.territory());
}

QDate FechaQt(std::chrono::local_days dia) {
  const std::chrono::year_month_day ymd{dia};
  return QDate(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
               static_cast<int>(static_cast<unsigned>(ymd.day())));
}

}  // namespace

RegionalQt::RegionalQt(const QLocale& locale)
    : locale_(locale),
      sinMiles_(locale),
      formatoHora_(SinZonaHoraria(locale.timeFormat(QLocale::LongFormat))),
      castellano_(Castellano(locale)) {
  sinMiles_.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
}

std::string RegionalQt::TextoImporte(float importe) const {
  // Los mismos bits: el mismo importe, sin las sutilezas de comparar floats (-0, NaN).
  if (textoUltimoImporte_.empty() ||
      std::bit_cast<std::uint32_t>(importe) != std::bit_cast<std::uint32_t>(ultimoImporte_)) {
    textoUltimoImporte_ = locale_.toString(static_cast<double>(importe), 'f', 2).toStdString();
    ultimoImporte_ = importe;
  }
  return textoUltimoImporte_;
}

std::string RegionalQt::TextoCentavos(std::int64_t centavos) const {
  // La parte entera con los miles regionales, y los centavos detrás: exacto en todo el rango de 64
  // bits, donde pasar por un double ya no lo sería.
  const bool negativo = centavos < 0;
  const std::uint64_t absolutos =
      negativo ? 0 - static_cast<std::uint64_t>(centavos) : static_cast<std::uint64_t>(centavos);
  const auto fraccion = static_cast<int>(absolutos % 100);
  QString texto = locale_.toString(static_cast<qulonglong>(absolutos / 100)) + locale_.decimalPoint() +
                  locale_.toString(fraccion / 10) + locale_.toString(fraccion % 10);
  if (negativo) texto.prepend(locale_.negativeSign());
  return texto.toStdString();
}

std::string RegionalQt::TextoCentavosEnCifras(std::string_view cifras, bool negativo) const {
  const std::string todas = std::string(cifras.size() < 3 ? 3 - cifras.size() : 0, '0') + std::string(cifras);
  const std::string pesos = todas.substr(0, todas.size() - 2);
  QString entera;
  if (pesos.size() <= 18) {
    entera = locale_.toString(QByteArray::fromStdString(pesos).toULongLong());
  } else {
    // QLocale no escribe enteros de más de 64 bits, pero uno de tantas cifras escrito como double
    // muestra dónde van los miles: se toma esa forma y se ponen las cifras de verdad en su lugar.
    const QString forma = locale_.toString(5 * std::pow(10.0, static_cast<double>(pesos.size() - 1)), 'f', 0);
    std::size_t siguiente = 0;
    for (const QChar c : forma) {
      if (c.isDigit() && siguiente < pesos.size()) {
        entera += locale_.toString(pesos[siguiente++] - '0');
      } else {
        entera += c;
      }
    }
  }
  QString texto = entera + locale_.decimalPoint() + locale_.toString(todas[todas.size() - 2] - '0') +
                  locale_.toString(todas.back() - '0');
  if (negativo && todas.find_first_not_of('0') != std::string::npos) texto.prepend(locale_.negativeSign());
  return texto.toStdString();
}

std::optional<float> RegionalQt::LeerNumero(std::string_view texto) const {
  bool ok = false;
  const float valor =
      locale_.toFloat(QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())).trimmed(), &ok);
  // QLocale acepta "inf" y "nan": un precio así no es un número.
  if (!ok || !std::isfinite(valor)) return std::nullopt;
  return valor;
}

std::string RegionalQt::TextoFechaHora(FechaHora fecha) const {
  // Fecha y hora por separado, sin pasar por la hora local: un momento que el cambio de horario
  // salta (las 2:30 del día en que se adelanta el reloj) se muestra igual tal como se anotó.
  using namespace std::chrono;
  const local_days dia = floor<days>(fecha);
  const hh_mm_ss hms{fecha - dia};
  QString texto = locale_.toString(FechaQt(dia), QLocale::ShortFormat);
  if (hms.to_duration() != seconds::zero()) {
    const QTime hora(static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                     static_cast<int>(hms.seconds().count()));
    texto += u' ' + locale_.toString(hora, formatoHora_);
  }
  return texto.toStdString();
}

std::string RegionalQt::TextoNumero(double numero) const {
  // 'g' pasa a exponente en cuanto es más corto («1E+07»); las cifras fijas solo para lo enorme.
  const char formato = std::fabs(numero) < 1e15 ? 'f' : 'g';
  return sinMiles_.toString(numero, formato, QLocale::FloatingPointShortest).toStdString();
}

std::string RegionalQt::TextoPrecio(float precio) const {
  // Las cifras del float, no las del double que lo contiene («0,0125», no «0,012500000186»), con
  // las cifras y la marca de la configuración regional.
  const std::string cifras = TextoDecimalArchivo(precio);
  const std::size_t punto = cifras.find('.');
  const int decimales = punto == std::string::npos ? 0 : static_cast<int>(cifras.size() - punto - 1);
  // QByteArray lee con punto, sea cual sea la configuración regional de C.
  return sinMiles_.toString(QByteArray::fromStdString(cifras).toDouble(), 'f', decimales).toStdString();
}

std::optional<double> RegionalQt::LeerPrecio(std::string_view texto) const {
  bool ok = false;
  const QString escrito = QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())).trimmed();
  const double valor = sinMiles_.toDouble(escrito, &ok);
  // QLocale lee «inf» y «nan» como números, y marca como fallido el desborde, que da infinito.
  if (ok) return std::isfinite(valor) ? std::optional<double>(valor) : std::nullopt;
  if (std::isinf(valor)) return valor;
  // El otro desborde, hacia el cero, también falla y da cero, como un texto que no es un número: es
  // un número si lo son la mantisa, distinta de cero, y el exponente.
  const qsizetype e = escrito.lastIndexOf(sinMiles_.exponential(), -1, Qt::CaseInsensitive);
  if (e <= 0) return std::nullopt;
  bool mantisaOk = false;
  bool exponenteOk = false;
  const double mantisa = sinMiles_.toDouble(escrito.left(e), &mantisaOk);
  const qlonglong exponente = sinMiles_.toLongLong(escrito.mid(e + 1), &exponenteOk);
  if (!mantisaOk || !exponenteOk || mantisa == 0 || !std::isfinite(mantisa) || exponente >= 0) return std::nullopt;
  return std::copysign(std::numeric_limits<double>::denorm_min(), mantisa);
}

std::string RegionalQt::MarcaDecimal() const { return locale_.decimalPoint().toStdString(); }

std::string RegionalQt::MarcaMiles() const { return locale_.groupSeparator().toStdString(); }

std::string RegionalQt::TextoMes(std::chrono::year_month mes, bool abreviado) const {
  const auto numero = static_cast<int>(static_cast<unsigned>(mes.month()));
  const QString anio = QString::number(static_cast<int>(mes.year()));
  if (abreviado) return (castellano_.standaloneMonthName(numero, QLocale::ShortFormat) + u' ' + anio).toStdString();
  return (castellano_.standaloneMonthName(numero, QLocale::LongFormat) + QStringLiteral(" de ") + anio).toStdString();
}

std::string RegionalQt::TextoDia(std::chrono::local_days dia, bool abreviado) const {
  const QDate fecha = FechaQt(dia);
  if (abreviado) {
    return (castellano_.dayName(fecha.dayOfWeek(), QLocale::ShortFormat) + u' ' + QString::number(fecha.day()))
        .toStdString();
  }
  return castellano_.toString(fecha, QLocale::LongFormat).toStdString();
}

FechaHora AFechaHora(const QDateTime& momento) {
  const QDate d = momento.date();
  const QTime t = momento.time();
  return CrearFechaHora(d.year(), static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()), t.hour(),
                        t.minute(), t.second());
}
