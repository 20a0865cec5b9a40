#include "update/assinatura_pagina.h"

#include <sodium.h>

#include <QFile>
#include <optional>
#include <stdexcept>

namespace torvelina {

namespace {

const char* const RECUSADA = "a nova página foi recusada: ";

// Strict standard base64 of exactly `tamanho` bytes, or nothing. Qt's decoder still accepts a
// missing "=" and stray low bits, so the text must also be what encoding the bytes gives back.
std::optional<QByteArray> decodificar(const QString& texto, qsizetype tamanho) {
    const QByteArray ascii = texto.toLatin1();
    if (QString::fromLatin1(ascii) != texto) return std::nullopt;
    auto r = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    if (!r || r.decoded.size() != tamanho || r.decoded.toBase64() != ascii) return std::nullopt;
    return r.decoded;
}

}  // namespace

AssinaturaPagina AssinaturaPagina::ler(const QString& chave_publica, const QString& assinatura) {
    const auto chave = decodificar(chave_publica, crypto_sign_PUBLICKEYBYTES);
    if (!chave) throw std::runtime_error("a chave do editor gravada no programa é inválida");
    if (assinatura.isEmpty())
        throw PaginaNaoConfirmada(std::string(RECUSADA) +
                                  "ela não veio com a assinatura do editor");
    const auto bytes = decodificar(assinatura, crypto_sign_BYTES);
    if (!bytes)
        throw PaginaNaoConfirmada(std::string(RECUSADA) +
                                  "a assinatura publicada não está no formato esperado");
    return {*chave, *bytes};
}

void AssinaturaPagina::conferir(const QString& arquivo) const {
    if (sodium_init() < 0)
        throw std::runtime_error("a biblioteca de assinaturas não pôde ser iniciada");
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("não foi possível ler a página baixada: " +
                                 f.errorString().toStdString());
    const QByteArray pagina = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw std::runtime_error("não foi possível ler a página baixada: " +
                                 f.errorString().toStdString());
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(assinatura.constData()),
                                    reinterpret_cast<const unsigned char*>(pagina.constData()),
                                    static_cast<unsigned long long>(pagina.size()),
                                    reinterpret_cast<const unsigned char*>(chave.constData())) != 0)
        throw PaginaNaoConfirmada(std::string(RECUSADA) +
                                  "a assinatura não confere com a página, que pode ter sido "
                                  "alterada");
}

}  // namespace torvelina
