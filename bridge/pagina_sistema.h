#pragma once

#include <QUrl>

#include "bridge/dialogos_pagina.h"

class QWebEngineProfile;
class QWebEnginePage;

namespace torvelina {

// The page for the system page: its main frame never leaves `endereco` (web and mail links the
// user clicks open outside the program; any other navigation is refused).
QWebEnginePage* criar_pagina_sistema(QWebEngineProfile* perfil, const QUrl& endereco);

// The page's own dialogs are shown through `dialogos` from now on; until then, and for any
// operation left empty, an alert is dismissed and a question answered no. Raises
// std::invalid_argument when `pagina` was not made by criar_pagina_sistema. GUI thread.
void definir_dialogos(QWebEnginePage& pagina, DialogosPagina dialogos);

// Whether `url` is the document at `endereco`, whatever query or fragment it carries (the updater
// reloads the page with one). Any thread.
bool mesmo_documento(const QUrl& url, const QUrl& endereco);

}  // namespace torvelina
