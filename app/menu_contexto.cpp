/*
 * Builds the right-click menu from the engine's description of the click. usar_menu_proprio turns
 * the view's menu into a signal, and its handler makes a new QMenu per click, fills it through
 * acoes_menu_contexto and opens it, or discards it when empty. The entries do no editing
 * themselves: they trigger the page's own web actions.
 */
#include "app/menu_contexto.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace torvelina {

namespace {

using Pedido = QWebEngineContextMenuRequest;

// Links to the page's own parts would only reveal the page's file address.
bool link_externo(const QUrl& url) {
    // QUrl gives the scheme in lower case, so HTTPS matches too; an empty link has an empty scheme
    // and is refused.
    const QString esquema = url.scheme();
    return esquema == "https" || esquema == "http" || esquema == "mailto";
}

}  // namespace

QList<QAction*> acoes_menu_contexto(const Pedido& pedido, QWebEnginePage* pagina, QObject* dono) {
    // Held weakly, so an entry chosen after the page is gone does nothing.
    const QPointer<QWebEnginePage> alvo(pagina);
    QList<QAction*> acoes;
    auto acao = [&](const char* texto, QWebEnginePage::WebAction acao_da_pagina,
                    QKeySequence::StandardKey atalho, bool habilitada) {
        auto* a = new QAction(QString::fromUtf8(texto), dono);
        a->setShortcut(atalho);
        a->setEnabled(habilitada);
        QObject::connect(a, &QAction::triggered, [alvo, acao_da_pagina] {
            if (alvo) alvo->triggerAction(acao_da_pagina);
        });
        acoes << a;
    };
    auto separador = [&] {
        // Keeps a separator from opening the menu or following another: a link without selected
        // text gets no line above it.
        if (acoes.isEmpty() || acoes.last()->isSeparator()) return;
        auto* s = new QAction(dono);
        s->setSeparator(true);
        acoes << s;
    };

    const Pedido::EditFlags pode = pedido.editFlags();
    if (pedido.isContentEditable()) {
        acao("Desfazer", QWebEnginePage::Undo, QKeySequence::Undo, pode.testFlag(Pedido::CanUndo));
        acao("Refazer", QWebEnginePage::Redo, QKeySequence::Redo, pode.testFlag(Pedido::CanRedo));
        separador();
        acao("Recortar", QWebEnginePage::Cut, QKeySequence::Cut, pode.testFlag(Pedido::CanCut));
        acao("Copiar", QWebEnginePage::Copy, QKeySequence::Copy, pode.testFlag(Pedido::CanCopy));
        acao("Colar", QWebEnginePage::Paste, QKeySequence::Paste, pode.testFlag(Pedido::CanPaste));
        separador();
        acao("Selecionar tudo", QWebEnginePage::SelectAll, QKeySequence::SelectAll,
             pode.testFlag(Pedido::CanSelectAll));
        // An editable field ends here, so a link or selection inside it adds no further entries.
        return acoes;
    }
    if (!pedido.selectedText().isEmpty())
        acao("Copiar", QWebEnginePage::Copy, QKeySequence::Copy, true);
    if (link_externo(pedido.linkUrl())) {
        separador();
        acao("Copiar endereço do link", QWebEnginePage::CopyLinkToClipboard,
             QKeySequence::UnknownKey, true);
    }
    return acoes;
}

void usar_menu_proprio(QWebEngineView& vista) {
    vista.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&vista, &QWidget::customContextMenuRequested, &vista,
                     [v = &vista](const QPoint& ponto) {
                         const Pedido* pedido = v->lastContextMenuRequest();
                         if (!pedido) return;
                         auto* menu = new QMenu(v);
                         menu->setAttribute(Qt::WA_DeleteOnClose);
                         // The menu owns its actions, so deleting it deletes them.
                         menu->addActions(acoes_menu_contexto(*pedido, v->page(), menu));
                         if (menu->isEmpty()) {
                             // Never shown, so WA_DeleteOnClose would not free it.
                             delete menu;
                             return;
                         }
                         // Returns at once; the menu deletes itself when it closes.
                         menu->popup(v->mapToGlobal(ponto));
                     });
}

}  // namespace torvelina
