#pragma once

#include <QString>
#include <chrono>

#include "core/janela.h"
#include "core/pastas.h"
#include "update/instalador.h"

namespace torvelina {

// Everything the update check takes from outside besides the window. The folders come from
// pastas() and the version record from ler_info().
struct AmbienteAtualizacao {
    QString url_manifesto;                     // where the manifest is published
    std::chrono::milliseconds espera_inicial;  // how long after start the check begins
    bool empacotado;                           // a packaged build, not a run from the build tree
    Sistema sistema;
    QString pasta_temporaria;  // where the installer is downloaded to
    Instalador instalador;
    // The publisher's Ed25519 public key in base64; when set, a page is installed only with its
    // signature. Empty: pages are not signed.
    QString chave_publica_pagina;

    // This program's own values.
    static AmbienteAtualizacao deste_programa();
};

// The update thread's body: looks for a newer published version and, with the user's consent,
// installs it, showing the download's progress. Never lets a failure escape; ends early (raising
// nothing) when the program closes, and quietly when the user cancels the download.
// Not an overload, so the one-argument form can be handed around as a plain function.
void verificar_atualizacoes(const Janela& janela);
void verificar_atualizacoes_com(const Janela& janela, const AmbienteAtualizacao& ambiente);

}  // namespace torvelina
