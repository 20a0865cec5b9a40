#pragma once

#include "bridge/dialogos_pagina.h"

class QWebEngineView;

namespace torvelina {

// The page's dialogs as the program shows them: modal over `vista`, titled with the program's
// name, the page's text shown as plain text, buttons OK and Cancelar. Once the view is gone an
// alert is dismissed and a question answered no. Each runs on the GUI thread.
DialogosPagina dialogos_sobre(QWebEngineView* vista);

}  // namespace torvelina
