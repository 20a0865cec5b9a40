#pragma once

#include <QString>

namespace torvelina {

// The build settings a release must agree with: the clients made by this build judge it by them.
struct Construcao {
    QString versao_programa;  // VERSAO
    QString url_versao;       // URL_VERSAO, where clients look for the manifest
    QString editor;           // EDITOR_ASSINATURA, the installer's signer
    QString chave_publica;    // CHAVE_PUBLICA_PAGINA; empty when pages are not signed

    static Construcao deste_build();
};

}  // namespace torvelina
