#pragma once

#include <QList>
#include <functional>

class QAction;
class QObject;
class QWebEngineContextMenuRequest;
class QWebEnginePage;
class QWebEngineView;
class QWidget;

namespace torvelina {
struct PaginaAnterior;
}

namespace torvelina {

// The right-click menu's entries for what the user clicked, as `pedido` describes it: in an
// editable field Desfazer, Refazer, Recortar, Copiar, Colar, Selecionar tudo (each enabled as
// the field allows); on selected text Copiar; on a web or mail link Copiar endereço do link;
// elsewhere nothing. Each entry acts on `pagina`; separators are actions too. The actions
// belong to `dono`. GUI thread.
QList<QAction*> acoes_menu_contexto(const QWebEngineContextMenuRequest& pedido,
                                    QWebEnginePage* pagina, QObject* dono);

// Replaces the engine's menu on `vista` (navigation, save page, page source) by ours; no menu
// opens where there is nothing to offer. GUI thread.
void usar_menu_proprio(QWebEngineView& vista);

// From now on every right-click menu on `vista` (one made by usar_menu_proprio) ends with
// "Voltar para a versão anterior do sistema (Y)" while the page kept by the last page update
// exists (pagina_anterior, whose version is Y), whatever was clicked. Chosen, it asks first
// (confirmar_volta); on yes, and while that page is still kept, `voltar` runs. GUI thread.
void oferecer_volta_no_menu(QWebEngineView& vista, std::function<void()> voltar);

// The question before going back to the kept page `anterior` (pergunta_da_volta), titled with
// the program's name over `janela`: true on "Voltar para a versão anterior", false on
// "Cancelar" (the default), when it is closed, or when the program closes meanwhile. GUI thread.
bool confirmar_volta(QWidget* janela, const PaginaAnterior& anterior);

}  // namespace torvelina
