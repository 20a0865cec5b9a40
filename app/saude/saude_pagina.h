#pragma once

#include <QUrl>
#include <functional>

#include "app/saude/decisoes_vigia.h"

class QWebEngineView;

namespace torvelina {

// From now on the health of the page at `endereco` shown in `vista` has one owner, which lasts as
// long as the view:
// - When the page's renderer ends abnormally (crashed or killed), the page loads again at once,
//   keeping what the user decided for it, and once loaded the program's own notice (a message box
//   that holds nothing) tells the user; the third crash within two minutes asks through
//   `tentar_de_novo` instead (true to load again, false to close; when empty,
//   perguntar_depois_de_falhas, which may also go back to the kept page). An end while the
//   program closes is no crash.
// - A page that stops answering and a new page on trial are watched as VigiaPagina says, with
//   `tempos` and `relogio`; an end of the renderer that the watch brought about, or one of a page
//   on trial, is the watch's to deal with, not a crash.
// - The right-click menu offers the way back to the kept page (oferecer_volta_no_menu).
// `vista` must hold the page made by criar_pagina_sistema, not loaded yet, and the menu made by
// usar_menu_proprio. GUI thread.
void cuidar_da_pagina(QWebEngineView& vista, const QUrl& endereco,
                      std::function<bool()> tentar_de_novo = {}, TemposVigia tempos = {},
                      std::function<MomentoVigia()> relogio = &RelogioVigia::now);

}  // namespace torvelina
