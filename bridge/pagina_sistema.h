#pragma once

#include <QUrl>
#include <functional>

#include "bridge/dialogos_pagina.h"

class QWebEngineProfile;
class QWebEnginePage;

namespace torvelina {

// The page for the system page, which may show hostile text: it reaches nothing on the computer
// that a browser would not let it reach. Its main frame never leaves `endereco`; web and mail
// addresses it opens (links, new windows, navigations, forms, in any of its frames) go to the
// system's handler only right after a click or key press in the page, one address per click,
// cleaned as endereco_externo cleans them, and are dropped otherwise; no other program's address
// (smb:, search-ms:…) ever goes. It reads no local file but itself (a `file:` page is what it is in
// a browser); the web platform's file system pickers reject at once without a dialog; every
// permission it asks for (location, notifications, camera, microphone, screen, pointer lock, full
// screen…) is refused at once. Its own loads of `endereco` (a reload, another query) work as in a
// browser and count as the page's, not the program's (ao_carregar_pelo_programa). A load that
// leaves the document anyway (an address the engine loads without asking, its error page) is
// followed by the page at `endereco` again, as a load of the page's own. GUI thread.
QWebEnginePage* criar_pagina_sistema(QWebEngineProfile* perfil, const QUrl& endereco);

// The page's own dialogs are shown through `dialogos` from now on; until then, and for any
// operation left empty, an alert is dismissed, a question answered no, the page left when asked
// and no file chosen. Raises std::invalid_argument when `pagina` was not made by
// criar_pagina_sistema (as do the functions below). GUI thread.
void definir_dialogos(QWebEnginePage& pagina, DialogosPagina dialogos);

// A click or a key press of the user's in the page, now (see AtivacaoUsuario). GUI thread.
void registrar_ativacao(QWebEnginePage& pagina);
// Spends the user's last click, when it is recent and not spent yet: whether there was one.
// GUI thread.
bool consumir_ativacao(QWebEnginePage& pagina);

// How the program loads the page: a page put in place (at start, by an update, by a way back),
// or the same page again after its renderer ended (a crash, a frozen page reopened).
enum class CargaPrograma { PaginaNova, MesmaPagina };

// The program loads `url` in `pagina`. For a PaginaNova, what ao_carregar_pelo_programa
// registered runs first, in this call: nothing the user decided for the page that was there
// outlives it, whichever navigation the engine makes next (the page's own may be under way). A
// MesmaPagina keeps what the user decided. A page not made by criar_pagina_sistema simply loads
// `url`. Never raises. GUI thread.
void carregar_pelo_programa(QWebEnginePage& pagina, const QUrl& url, CargaPrograma carga);

// Whether the load signals `pagina` delivers now (loadStarted, loadFinished, loadingChanged) are
// about the load the program asked for last with carregar_pelo_programa, or a later one: false
// from the moment it asks until the engine has begun that load, whatever the engine reports
// meanwhile (the end of a load it replaced, of the page's own or of an earlier one of the
// program's). A load of the page's own that the engine begins in its place counts as begun: it
// loads the same document. True for a page not made by criar_pagina_sistema. GUI thread.
bool carga_do_programa_comecou(const QWebEnginePage& pagina);

// `f` runs each time the program puts a page in place (carregar_pelo_programa with PaginaNova),
// never when the page reloads or navigates by itself nor when it comes back after a crash: what
// the user decided for a page lasts until then, so a page that reloads itself or crashes in a
// loop cannot undo it. False, and nothing registered, when `pagina` was not made by
// criar_pagina_sistema (it never raises). GUI thread.
bool ao_carregar_pelo_programa(QWebEnginePage& pagina, std::function<void()> f);

// The page's error-level console messages (its uncaught errors among them) go to `f`, with their
// line, from now on; nothing else of its console goes anywhere, and without `f` nothing at all
// (what a page writes there may be a patient's data). For who judges a page by its errors (the
// publisher's tool). Raises std::invalid_argument as definir_dialogos. GUI thread.
void ouvir_erros(QWebEnginePage& pagina, std::function<void(const QString& texto, int linha)> f);

// Whether `url` is the document at `endereco`, whatever query or fragment it carries (the updater
// reloads the page with one). Any thread.
bool mesmo_documento(const QUrl& url, const QUrl& endereco);

}  // namespace torvelina
