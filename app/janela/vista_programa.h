#pragma once

#include "app/janela/impressao.h"

class QWebEngineView;

namespace torvelina {

// Makes `vista` behave as a desktop program rather than a browser: our own right-click menu,
// the page's dialogs over the window in Portuguese (which the user may silence for the page
// load, and which never hold the program), window.print() through `escolher` (the system's
// print dialog), and the user's clicks and key presses in the page counted as what lets an
// address leave the program. `vista` must already hold the page made by criar_pagina_sistema
// (else std::invalid_argument). GUI thread.
void preparar_vista(QWebEngineView& vista, EscolherImpressora escolher = dialogo_imprimir);

}  // namespace torvelina
