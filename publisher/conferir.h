#pragma once

#include <QString>

#include "publisher/construcao.h"
#include "publisher/relato.h"

namespace torvelina {

// What the publisher gives `conferir`; "" for what was not given.
struct PedidoConferir {
    QString endereco;      // the manifest's address; "" for the build's (URL_VERSAO)
    QString manifesto;     // the versao.json that preparar wrote, to compare with what is online
    QString pasta_chaves;  // the folder of the key pair, where the release history is kept
    QString autoridades;   // roots trusted besides the system's (PEM)
};

// conferir's exit status when the server still delivers an earlier release (EX_TEMPFAIL).
inline constexpr int TENTE_MAIS_TARDE = 75;

// Fetches the manifest as the clients do (their request, headers, "?t=" and waits), then the page
// and the installer it names as they do, and checks on what the server really delivers the
// clients' own judgements: the page's marker and its signature by `construcao.chave_publica`
// (the key the clients carry; it must be set), the installer's signer. A page found online is
// noted in the release history in `pedido.pasta_chaves`, when given. Returns 0 when all holds;
// TENTE_MAIS_TARDE, saying how long to wait (from the answer's Cache-Control and Age), when the
// server still delivers an earlier page or manifest (code hosts keep copies for minutes); 1
// otherwise. Any thread with a Qt event loop of its own to spare (the downloads run in one).
int conferir(const PedidoConferir& pedido, const Construcao& construcao, Relato& relato);

}  // namespace torvelina
