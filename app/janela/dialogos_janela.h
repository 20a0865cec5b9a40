#pragma once

#include <memory>

#include "bridge/dialogos_pagina.h"

class QWebEngineView;

namespace torvelina {

// What the user decided about the page's own dialogs (alert, confirm, prompt, the leave-page
// question, print) since the program last loaded the page. GUI thread.
struct AvisosPagina {
    // Dialogs shown so far.
    int mostrados = 0;
    // "Não mostrar mais avisos desta página" was chosen: alert returns at once, confirm answers
    // no, prompt nothing, print does nothing, the leave-page question lets the page go.
    bool calados = false;
};

// The choice offered from the second dialog of a page load on.
inline constexpr char TEXTO_CALAR_AVISOS[] = "Não mostrar mais avisos desta página";

// The page's dialogs as the program shows them: over `vista`, titled with the program's name, the
// page's text shown as plain text, buttons OK and Cancelar, from the second one on with the
// choice TEXTO_CALAR_AVISOS (kept in `avisos`). They never hold the program: the window takes no
// input meanwhile, but its close button closes the program in order. File choices for
// <input type=file> open in the user's documents. Once the view is gone, or while the program
// closes, an alert is dismissed and a question answered no. Each runs on the GUI thread.
DialogosPagina dialogos_sobre(QWebEngineView* vista, std::shared_ptr<AvisosPagina> avisos);

// Counts one more dialog of the page's in `avisos`: whether it is the second of the page load or
// a later one, which offer TEXTO_CALAR_AVISOS. GUI thread.
bool contar_aviso(AvisosPagina& avisos);

// The question before a print that the page asks for without a click of the user's, from the
// second dialog of a page load on (a page printing in a loop): "A página do sistema pediu para
// imprimir." with Imprimir and Cancelar, and the choice TEXTO_CALAR_AVISOS. True to print; false
// also when the view is gone, the page was silenced or the program is closing. GUI thread.
bool perguntar_se_imprime(QWebEngineView* vista, AvisosPagina& avisos);

}  // namespace torvelina
