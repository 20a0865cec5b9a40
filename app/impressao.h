#pragma once

#include <QPrinter>
#include <functional>

class QWebEngineView;

namespace torvelina {

// Sets up `impressora` for a print of the page shown in `vista` (the system's print dialog, say);
// false when the user cancelled. Runs on the GUI thread.
using EscolherImpressora = std::function<bool(QPrinter& impressora, QWebEngineView& vista)>;

// The system's print dialog, modal over `vista`.
bool dialogo_imprimir(QPrinter& impressora, QWebEngineView& vista);

// The page's window.print() asks `escolher` for a printer, then prints the page as its print
// styles lay it out, without blocking the window. A print asked for while one is running is
// ignored; a cancelled choice prints nothing. A failed print is shown in a message box over the
// window. GUI thread.
void imprimir_quando_pedido(QWebEngineView& vista, EscolherImpressora escolher = dialogo_imprimir);

}  // namespace torvelina
