// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>

#include <string>

#include "puertos.h"

// La configuración regional de un QLocale dado: el del sistema en el programa, uno fijo en las pruebas.
class RegionalQt final : public Regional {
 public:
  explicit RegionalQt(const QLocale& locale);
  std::string TextoImporte(float importe) const override;
  std::string TextoCentavos(std::int64_t centavos) const override;
  std::string TextoCentavosEnCifras(std::string_view cifras, bool negativo) const override;
  std::optional<float> LeerNumero(std::string_view texto) const override;
  std::string TextoFechaHora(FechaHora fecha) const override;
  std::string TextoNumero(double numero) const override;
  std::string TextoPrecio(float precio) const override;
  std::optional<double> LeerPrecio(std::string_view texto) const override;
  std::string MarcaDecimal() const override;
  std::string MarcaMiles() const override;
  std::string TextoMes(std::chrono::year_month mes, bool abreviado) const override;
  std::string TextoDia(std::chrono::local_days dia, bool abreviado) const override;

 private:
  QLocale locale_;
  QLocale sinMiles_;  // tampoco los acepta al leer
  QString formatoHora_;
  QLocale castellano_;  // el de los nombres
  // El último importe y su texto: el gasto se muestra en cada pulso y cambia una vez por minuto.
  mutable float ultimoImporte_ = 0;
  mutable std::string textoUltimoImporte_;
};

FechaHora AFechaHora(const QDateTime& momento);
