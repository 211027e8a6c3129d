#include "regional_qt.h"

#include <QDateTime>

#include <cmath>

namespace {

// Los formatos largos de hora de Qt terminan con la zona ("t"), que aquí no va.
QString SinZonaHoraria(const QString& formato) {
  QString limpio;
  bool entreComillas = false;
  for (const QChar c : formato) {
    if (c == u'\'') entreComillas = !entreComillas;
    if (!entreComillas && c == u't') continue;
    limpio.append(c);
  }
  return limpio.simplified();
}

}  // namespace

RegionalQt::RegionalQt(const QLocale& locale)
    : locale_(locale),
      sinMiles_(locale),
      formatoFechaHora_(locale.dateFormat(QLocale::ShortFormat) + u' ' +
                        SinZonaHoraria(locale.timeFormat(QLocale::LongFormat))) {
  sinMiles_.setNumberOptions(QLocale::OmitGroupSeparator);
}

std::string RegionalQt::TextoImporte(float importe) const {
  return locale_.toString(static_cast<double>(importe), 'f', 2).toStdString();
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
  const QDateTime momento = ADateTime(fecha);
  if (momento.time() == QTime(0, 0)) return locale_.toString(momento.date(), QLocale::ShortFormat).toStdString();
  return locale_.toString(momento, formatoFechaHora_).toStdString();
}

std::string RegionalQt::TextoNumero(double numero) const {
  return sinMiles_.toString(numero, 'g', QLocale::FloatingPointShortest).toStdString();
}

QDateTime ADateTime(FechaHora fecha) {
  using namespace std::chrono;
  const local_days dia = floor<days>(fecha);
  const year_month_day ymd{dia};
  const hh_mm_ss hms{fecha - dia};
  return QDateTime(QDate(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                         static_cast<int>(static_cast<unsigned>(ymd.day()))),
                   QTime(static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                         static_cast<int>(hms.seconds().count())));
}

FechaHora AFechaHora(const QDateTime& momento) {
  const QDate d = momento.date();
  const QTime t = momento.time();
  return CrearFechaHora(d.year(), static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()), t.hour(),
                        t.minute(), t.second());
}
