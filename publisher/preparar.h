#pragma once

#include <QString>
#include <chrono>

#include "publisher/construcao.h"
#include "publisher/relato.h"

namespace torvelina {

// What the publisher gives `preparar`; "" for what was not given.
struct PedidoPreparar {
    QString versao;
    QString pagina;  // the page's file
    QString endereco_pagina;
    QString instalador;  // the installer's file
    QString endereco_instalador;
    QString novidades;    // the notes' file
    QString chave;        // the secret key's file
    QString atual;        // the manifest online: a file or an address; "" for the build's
    QString autoridades;  // roots trusted besides the system's (PEM)
    // The publisher's own copy of real data to open the page with: the page's local storage
    // exported as a JSON object of key → value.
    QString dados;
    QString chave_publica;  // as given to --chave-publica (a file or the key), or ""
    QString saida;          // where versao.json is written
};

// How long the page is watched for script errors once it has loaded.
inline constexpr std::chrono::seconds OBSERVACAO_PAGINA{5};

// Checks the release in `pedido` as the clients made by `construcao` will (and more), and only
// when every check holds writes the manifest to `pedido.saida` (whole or not at all) and tells
// what a client will see; each failed check is one line in `relato`. Returns the exit status: 0
// when written, 1 otherwise. The page is opened in the web engine (examinar_pagina): a
// QGuiApplication must exist; GUI thread.
int preparar(const PedidoPreparar& pedido, const Construcao& construcao, Relato& relato);

}  // namespace torvelina
