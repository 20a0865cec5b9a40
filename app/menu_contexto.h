#pragma once

#include <QList>

class QAction;
class QObject;
class QWebEngineContextMenuRequest;
class QWebEnginePage;
class QWebEngineView;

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

}  // namespace torvelina
