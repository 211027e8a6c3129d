// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Un enchufe local con nombre, solo del usuario que lo abre: quien escucha recibe una línea y
// contesta otra. En Windows es QLocalServer (una tubería con nombre); en Linux, un enchufe Unix en
// la carpeta temporal con el nombre que le daría QLocalServer, hecho aquí para que el programa no
// cargue al arrancar la biblioteca de red de Qt y todo lo que ella arrastra.
class OyenteLocal final : public QObject {
 public:
  // Recibe la primera línea de quien se conecta (con su '\n') y da la respuesta; vacía, ninguna.
  using Atender = std::function<QByteArray(const QByteArray& linea)>;

  // Quien no manda una línea en `callado`, o manda más de `maximo` bytes sin terminarla, queda
  // desconectado sin respuesta.
  OyenteLocal(const QString& nombre, std::chrono::milliseconds callado, qsizetype maximo, Atender atender,
              QObject* parent = nullptr);
  ~OyenteLocal() override;

  // Reemplaza un enchufe de ese nombre que haya quedado de antes: quien llama sabe que es de una copia muerta.
  bool Escuchar();
  // Deja de atender conexiones nuevas y quita el enchufe.
  void Cerrar();
  QString Error() const;
  QString Ruta() const;

 private:
  // Lo de cada sistema.
  struct Datos;

  QString nombre_;
  std::chrono::milliseconds callado_;
  qsizetype maximo_;
  Atender atender_;
  std::unique_ptr<Datos> d_;
};

// Conecta con `nombre`, manda `pedido` y devuelve lo que llegue hasta el primer '\n' (incluido) o
// hasta `maximo` bytes; nada si no se pudo conectar, o si cortó o no contestó en el plazo.
std::optional<QByteArray> PedirPorEnchufe(const QString& nombre, const QByteArray& pedido, const QDeadlineTimer& plazo,
                                          qsizetype maximo);
