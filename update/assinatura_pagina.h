#pragma once

#include <QByteArray>
#include <QString>

namespace torvelina {

// The publisher's Ed25519 signature of a page, with the key that must have made it.
struct AssinaturaPagina {
    QByteArray chave;       // the raw 32-byte public key
    QByteArray assinatura;  // the raw 64-byte signature

    // Decodes `chave_publica` and `assinatura`, each standard base64 with padding and nothing
    // else. Raises std::runtime_error, in Portuguese, when the signature is empty or either is
    // malformed. Any thread.
    static AssinaturaPagina ler(const QString& chave_publica, const QString& assinatura);

    // Accepts the file `arquivo` only when its exact bytes carry this signature; raises
    // std::runtime_error, in Portuguese, when they do not or the file cannot be read. Any thread.
    void conferir(const QString& arquivo) const;
};

}  // namespace torvelina
