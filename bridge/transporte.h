#pragma once

#include <QUrl>

class QWebEngineProfile;
class QWebEnginePage;

namespace torvelina {

class Api;

// The page for the system page: its main frame never leaves `endereco` (web and mail links the
// user clicks open outside the program; any other navigation is refused).
QWebEnginePage* criar_pagina_sistema(QWebEngineProfile* perfil, const QUrl& endereco);

// Makes `api` callable from the document at `endereco` loaded in `pagina`, through the global
// script object `torvelina`; calls from any other document are refused.
void ligar_ponte(QWebEnginePage& pagina, Api& api, const QUrl& endereco);

}  // namespace torvelina
