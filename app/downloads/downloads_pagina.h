#pragma once

#include <QString>

class QWebEngineProfile;
class QWebEngineView;

namespace torvelina {

// How many downloads the page may start within a minute before the user is asked.
inline constexpr int DOWNLOADS_POR_MINUTO = 20;

// The user's downloads folder (the home folder's "Downloads" when the system names none). Any
// thread.
QString pasta_downloads();

// The downloads that the page in `vista` starts land in `pasta`, and only there, from now on:
// under a plain name valid on every system (nome_arquivo_simples), never over an existing file
// (a numbered name instead), never a file that runs a program when opened (executa_programa),
// and never leaving the disk with less than the updater's margin free (a download that would,
// beside what those under way are still to write, is refused; one that comes down to it is
// stopped; nothing of either is left behind). After
// DOWNLOADS_POR_MINUTO downloads within a minute the user is asked, titled "Torvelina", whether
// the page may go on; the answer lasts until the program loads the page again. Every refusal and
// failure is told in the page's notice (`toast`) with the file's name. Downloads of any other
// page are refused. `vista` must hold the page made by criar_pagina_sistema. GUI thread; lasts as
// long as the view.
void controlar_downloads(QWebEngineProfile& perfil, QWebEngineView& vista,
                         const QString& pasta = pasta_downloads());

}  // namespace torvelina
