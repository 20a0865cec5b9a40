#pragma once

#include <QPrinter>
#include <functional>
#include <memory>

#include "app/janela/dialogos_janela.h"

class QWebEngineView;

namespace torvelina {

// Sets up `impressora` for a print of the page shown in `vista` (the system's print dialog, say);
// false when the user cancelled. Runs on the GUI thread.
using EscolherImpressora = std::function<bool(QPrinter& impressora, QWebEngineView& vista)>;

// The system's print dialog, modal over `vista`; false also when the program closes meanwhile.
bool dialogo_imprimir(QPrinter& impressora, QWebEngineView& vista);

// The page's window.print() asks `escolher` for a printer, then prints the page as its print
// styles lay it out, without blocking the window. It counts as one of the page's dialogs in
// `avisos`: once the page is silenced it does nothing, and from the second dialog of a page load
// on a print that no click of the user's asked for is first confirmed (perguntar_se_imprime), so
// a page printing in a loop can be stopped. A print asked for while one is running is ignored; a
// cancelled choice prints nothing. A failed print is shown in a message box over the window.
// `vista` must hold the page made by criar_pagina_sistema. GUI thread.
void imprimir_quando_pedido(QWebEngineView& vista, EscolherImpressora escolher,
                            std::shared_ptr<AvisosPagina> avisos);

}  // namespace torvelina
