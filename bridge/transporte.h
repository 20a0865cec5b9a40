#pragma once

#include <QUrl>

class QWebEnginePage;

namespace torvelina {

class Api;

// Makes `api` callable from the document at `endereco` loaded in `pagina`, through the global
// script object `torvelina`; calls from any other document are refused, and nothing the page
// sends on the channel is written to the program's output (calar_ecos_do_canal).
void ligar_ponte(QWebEnginePage& pagina, Api& api, const QUrl& endereco);

}  // namespace torvelina
