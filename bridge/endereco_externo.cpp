#include "bridge/endereco_externo.h"

#include <QStringList>
#include <QUrlQuery>

namespace torvelina {

namespace {

// A mail address keeps its recipients and what a message may carry in words: a mail program may
// attach the files that other parameters ("attach", "attachment") name. The kept parameters stay
// as written, their escapes included, so the text the user reads is the text the page wrote.
QUrl endereco_de_correio(const QUrl& endereco) {
    static const QStringList permitidos = {"subject", "body", "cc", "bcc"};
    QUrlQuery limpa;
    for (const auto& [chave, valor] : QUrlQuery(endereco).queryItems(QUrl::FullyEncoded))
        if (permitidos.contains(QUrl::fromPercentEncoding(chave.toUtf8()).toLower()))
            limpa.addQueryItem(chave, valor);
    QUrl r(endereco);
    r.setQuery(limpa);
    r.setFragment({});
    return r;
}

}  // namespace

std::optional<QUrl> endereco_externo(const QString& texto) {
    if (texto.size() > MAXIMO_ENDERECO_EXTERNO) return std::nullopt;
    if (!texto.startsWith("https://") && !texto.startsWith("http://") &&
        !texto.startsWith("mailto:"))
        return std::nullopt;
    const QUrl endereco(texto, QUrl::StrictMode);
    if (!endereco.isValid()) return std::nullopt;
    if (endereco.scheme() == "mailto") return endereco_de_correio(endereco);
    // "https:///exemplo.org" has no host; browsers would read one into it.
    if (endereco.host().isEmpty()) return std::nullopt;
    return endereco;
}

}  // namespace torvelina
