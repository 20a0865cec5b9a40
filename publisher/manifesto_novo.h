#pragma once

#include <QByteArray>
#include <QString>

#include "versions/versoes.h"  // json

namespace torvelina {

// What a release publishes.
struct Lancamento {
    QString versao;
    QString novidades;  // "" for none
    QString endereco_pagina;
    QString assinatura_pagina;    // base64; "" when the page is not signed
    QString endereco_instalador;  // "" for none
};

// The manifest of `l`, its keys always in this order: "versao", "novidades", "html",
// "assinatura_html", "instalador"; the empty ones left out.
json manifesto_do_lancamento(const Lancamento& l);

// The manifest's file: UTF-8 without a byte-order mark (other characters written as themselves),
// two spaces a level, line feeds, a final line feed.
QByteArray texto_manifesto(const json& manifesto);

}  // namespace torvelina
