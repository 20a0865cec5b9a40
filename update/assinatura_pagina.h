#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace torvelina {

// A page that does not carry the publisher's signature: none, one malformed, or one that does
// not match its bytes. what() says which, in Portuguese.
struct PaginaNaoConfirmada : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The publisher's Ed25519 signature of a page, with the key that must have made it.
struct AssinaturaPagina {
    QByteArray chave;       // the raw 32-byte public key
    QByteArray assinatura;  // the raw 64-byte signature

    // Decodes `chave_publica` and `assinatura`, each standard base64 with padding and nothing
    // else. Raises PaginaNaoConfirmada when the signature is empty or malformed, and
    // std::runtime_error, in Portuguese, when the key is. Any thread.
    static AssinaturaPagina ler(const QString& chave_publica, const QString& assinatura);

    // Accepts the file `arquivo` only when its exact bytes carry this signature; raises
    // PaginaNaoConfirmada when they do not, and std::runtime_error, in Portuguese, when the file
    // cannot be read. Any thread.
    void conferir(const QString& arquivo) const;
};

}  // namespace torvelina
