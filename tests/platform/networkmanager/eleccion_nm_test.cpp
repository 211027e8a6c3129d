// SPDX-License-Identifier: GPL-3.0-or-later
// Qué conexión se marca, sobre ajustes ya leídos: sin bus ni servicio.
#include "eleccion_nm.h"

#include <gtest/gtest.h>

#include <QDBusObjectPath>

#include <optional>
#include <string>
#include <vector>

namespace {

// One saved connection as a case writes it. The path and UUID are left out because the test makes
// them from the position in the list.
struct Guardada {
  const char* nombre;
  const char* tipo;
  // Unsigned 64-bit on purpose: one case uses 4294967297, which cut to 32 bits would become 1 and
  // lose to 1700000000.
  qulonglong usada;
  int prioridad;
};

// The order of guardadas matters, since a full tie goes to the earlier entry. Names must differ
// within a case, because the test finds the chosen connection again by its name.
struct CasoEleccion {
  // Becomes the suffix of the test name, so GoogleTest needs it unique in the suite and made of
  // letters, digits or underscores.
  const char* caso;
  std::vector<Guardada> guardadas;
  const char* elegida;  // nullptr: ninguna
};

class EleccionNm : public ::testing::TestWithParam<CasoEleccion> {};

TEST_P(EleccionNm, LaDeMarcadoUsadaMasRecientementeDespuesLaDeMayorPrioridadDespuesLaPrimera) {
  QList<ConexionGuardadaNm> guardadas;
  int i = 0;
  for (const Guardada& g : GetParam().guardadas) {
    // A different number for each entry, starting at 0, gives it its own path and UUID, so mixing
    // fields of two connections shows up below.
    const QString n = QString::number(i++);
    guardadas.append(
        {"/org/freedesktop/NetworkManager/Settings/" + n, g.nombre, "uuid-" + n, g.tipo, g.usada, g.prioridad});
  }
  const auto elegida = ElegirConexion(guardadas);
  if (!GetParam().elegida) {
    // The message is evaluated only when the expectation fails, that is, when elegida does hold a
    // connection to name.
    EXPECT_FALSE(elegida) << "eligió " << elegida->nombre.toStdString();
    return;
  }
  // A fatal assertion, because the lines below dereference elegida.
  ASSERT_TRUE(elegida);
  EXPECT_EQ(elegida->nombre.toStdString(), GetParam().elegida);
  // Con ella viaja lo suyo, no lo de otra.
  const auto original = std::find_if(guardadas.cbegin(), guardadas.cend(),
                                     [&](const ConexionGuardadaNm& g) { return g.nombre == elegida->nombre; });
  EXPECT_EQ(elegida->ruta, original->ruta);
  EXPECT_EQ(elegida->uuid, original->uuid);
  EXPECT_EQ(elegida->tipo, original->tipo);
}

// In several cases the expected winner comes second, so taking the first entry would fail. With
// equal dates of 300, priority 7 beats 0 and B wins; with 300 and 9 on both sides, A wins by
// position.
INSTANTIATE_TEST_SUITE_P(
    EleccionNm, EleccionNm,
    ::testing::Values(
        CasoEleccion{"SinGuardadas", {}, nullptr},
        CasoEleccion{
            "NingunaDeMarcado",
            {{"Cable", "802-3-ethernet", 900, 0}, {"Casa", "802-11-wireless", 950, 9}, {"Vpn", "vpn", 5000, 99}},
            nullptr},
        CasoEleccion{
            "LaMasRecienteAunqueTengaMenosPrioridad", {{"Vieja", "gsm", 100, 50}, {"Nueva", "cdma", 200, -5}}, "Nueva"},
        CasoEleccion{"AIgualFechaLaDeMayorPrioridad", {{"A", "pppoe", 300, 0}, {"B", "adsl", 300, 7}}, "B"},
        CasoEleccion{"EnUnEmpateCompletoLaPrimera", {{"A", "adsl", 300, 9}, {"B", "gsm", 300, 9}}, "A"},
        CasoEleccion{"LasQueNoSonDeMarcadoNoCuentanAunqueSeanMasRecientes",
                     {{"Modem", "gsm", 100, 0}, {"Cable", "802-3-ethernet", 900, 0}, {"Vpn", "vpn", 5000, 99}},
                     "Modem"},
        CasoEleccion{
            "LaNuncaUsadaPierdeAunConMasPrioridad", {{"Nunca", "bluetooth", 0, 99}, {"Usada", "gsm", 1, 0}}, "Usada"},
        // Una marca de tiempo de después de 2038 no se trunca a 32 bits.
        CasoEleccion{"LaMarcaDeTiempoEntera",
                     {{"Hoy", "gsm", 1700000000, 0}, {"Despues2106", "pppoe", 4294967296ULL + 1, 0}},
                     "Despues2106"},
        CasoEleccion{"LosCincoTiposDeMarcado",
                     {{"Gsm", "gsm", 1, 0},
                      {"Cdma", "cdma", 2, 0},
                      {"Pppoe", "pppoe", 3, 0},
                      {"Adsl", "adsl", 4, 0},
                      {"Bluetooth", "bluetooth", 5, 0}},
                     "Bluetooth"}),
    [](const auto& info) { return std::string(info.param.caso); });

struct CasoAjustes {
  const char* caso;
  QVariantMap conexion;
  std::optional<std::pair<qulonglong, int>> leida;  // usada y prioridad; nada: se deja de lado
};

// Starts from a valid section with no date or priority. Entries in extra replace those with the
// same key, which is how a case gives "id" the wrong type.
QVariantMap Seccion(QVariantMap extra = {}, const QStringList& sin = {}) {
  QVariantMap seccion{{"id", QString("Proveedor")}, {"uuid", QString("u-1")}, {"type", QString("gsm")}};
  for (auto it = extra.cbegin(); it != extra.cend(); ++it) seccion.insert(it.key(), it.value());
  // Removal comes last, so a key named in both arguments ends up absent.
  for (const QString& clave : sin) seccion.remove(clave);
  return seccion;
}

class AjustesNm : public ::testing::TestWithParam<CasoAjustes> {};

TEST_P(AjustesNm, UnCampoAusenteValeCeroYUnoDeOtroTipoDejaLaConexionDeLado) {
  const auto leida = LeerConexionGuardada("/org/freedesktop/NetworkManager/Settings/7", GetParam().conexion);
  // Checks acceptance and rejection alike. Past it both optionals agree, so testing leida is
  // enough before dereferencing either one.
  ASSERT_EQ(leida.has_value(), GetParam().leida.has_value());
  if (!leida) return;
  // The path is not in the settings map; it must come back from the first argument.
  EXPECT_EQ(leida->ruta, "/org/freedesktop/NetworkManager/Settings/7");
  EXPECT_EQ(leida->nombre, "Proveedor");
  EXPECT_EQ(leida->uuid, "u-1");
  EXPECT_EQ(leida->tipo, "gsm");
  EXPECT_EQ(leida->usada, GetParam().leida->first);
  EXPECT_EQ(leida->prioridad, GetParam().leida->second);
}

// The exact type counts, not whether the value would convert: a date of 5 stored as int fits in
// qulonglong, yet the connection is expected to be dropped. Only the date and the priority may be
// missing, and each then reads as 0.
INSTANTIATE_TEST_SUITE_P(
    AjustesNm, AjustesNm,
    ::testing::Values(
        CasoAjustes{"Completa",
                    Seccion({{"timestamp", QVariant::fromValue<qulonglong>(1700000000)},
                             {"autoconnect-priority", QVariant::fromValue<int>(-3)}}),
                    std::pair<qulonglong, int>{1700000000, -3}},
        CasoAjustes{"SinFechaNiPrioridad", Seccion(), std::pair<qulonglong, int>{0, 0}},
        CasoAjustes{"FechaComoEnteroConSigno", Seccion({{"timestamp", QVariant::fromValue<int>(5)}}), std::nullopt},
        CasoAjustes{"FechaComoTexto", Seccion({{"timestamp", QString("1700000000")}}), std::nullopt},
        CasoAjustes{"PrioridadSinSigno", Seccion({{"autoconnect-priority", QVariant::fromValue<uint>(1)}}),
                    std::nullopt},
        CasoAjustes{"SinNombre", Seccion({}, {"id"}), std::nullopt},
        CasoAjustes{"SinUuid", Seccion({}, {"uuid"}), std::nullopt},
        CasoAjustes{"SinTipo", Seccion({}, {"type"}), std::nullopt},
        CasoAjustes{"NombreComoRuta", Seccion({{"id", QVariant::fromValue(QDBusObjectPath("/x"))}}), std::nullopt},
        CasoAjustes{"SeccionVacia", QVariantMap(), std::nullopt}),
    [](const auto& info) { return std::string(info.param.caso); });

}  // namespace
