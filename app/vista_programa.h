#pragma once

#include "app/impressao.h"

class QWebEngineView;

namespace torvelina {

// Makes `vista` behave as a desktop program rather than a browser: our own right-click menu,
// the page's dialogs over the window in Portuguese, and window.print() through `escolher` (the
// system's print dialog). `vista` must already hold the page made by criar_pagina_sistema (else
// std::invalid_argument). GUI thread.
void preparar_vista(QWebEngineView& vista, EscolherImpressora escolher = dialogo_imprimir);

}  // namespace torvelina
