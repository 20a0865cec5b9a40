/*
 * Gives a web view its own right-click menu: edit, copy and link entries chosen from what lies
 * under the pointer, then an entry that goes back to a kept earlier page. Each request builds a
 * fresh menu, which is dropped if nothing applies. The callback for going back hangs on the view
 * as a named child and is looked up at each opening, so it can be offered before or after the menu
 * is installed. It runs only after the user confirms.
 */
#include "app/janela/menu_contexto.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <optional>
#include <utility>

#include "app/janela/aviso_programa.h"
#include "app/janela/dialogos_em_curso.h"
#include "core/identidade.h"
#include "update/pagina_anterior.h"

namespace torvelina {

namespace {

using Pedido = QWebEngineContextMenuRequest;

// Links to the page's own parts would only reveal the page's file address.
bool link_externo(const QUrl& url) {
    // QUrl keeps the scheme in lower case, so exact comparison is enough; an empty URL, as when no
    // link was hit, has an empty scheme and gives false.
    const QString esquema = url.scheme();
    return esquema == "https" || esquema == "http" || esquema == "mailto";
}

// The way back a view's menu offers, kept as the view's child so it lasts as long as the view,
// and named so: the class has no meta-object of its own for findChild to tell it apart by.
class VoltaNoMenu : public QObject {
  public:
    VoltaNoMenu(QObject* vista, std::function<void()> f) : QObject(vista), voltar(std::move(f)) {
        setObjectName(NOME);
    }
    static inline const QString NOME = QStringLiteral("volta_no_menu");
    std::function<void()> voltar;
};

VoltaNoMenu* volta_de(QWebEngineView* vista) {
    // The cast is unchecked and rests on the name: no other direct child of the view may carry
    // NOME. Null when nothing was offered.
    return static_cast<VoltaNoMenu*>(
        vista->findChild<QObject*>(VoltaNoMenu::NOME, Qt::FindDirectChildrenOnly));
}

// "Voltar para a versão anterior do sistema (Y)" at the end of `menu`, while a kept page exists.
void acrescentar_volta(QMenu& menu, QWebEngineView* vista) {
    if (!volta_de(vista)) return;
    const std::optional<PaginaAnterior> anterior = pagina_anterior();
    if (!anterior) return;
    // With no entries above, a separator would open the menu with a stray line.
    if (!menu.isEmpty()) menu.addSeparator();
    QAction* a = menu.addAction(texto_da_volta(*anterior));
    QObject::connect(a, &QAction::triggered, vista, [v = QPointer<QWebEngineView>(vista)] {
        // Asked from the event loop, once the menu has closed.
        QTimer::singleShot(0, v, [v] {
            // Read again, since the kept page may have changed while the menu was open.
            const std::optional<PaginaAnterior> agora = pagina_anterior();
            if (!v || !agora || !confirmar_volta(v, *agora)) return;
            // Still kept after the question (it waited for the person)?
            const VoltaNoMenu* volta = volta_de(v);
            // The callback is looked up only now because it may have been replaced while the
            // question was open.
            if (volta && pagina_anterior()) volta->voltar();
        });
    });
}

}  // namespace

bool confirmar_volta(QWidget* janela, const PaginaAnterior& anterior) {
    CaixaDoPrograma caixa(janela, QMessageBox::Question, pergunta_da_volta(anterior));
    QPushButton* voltar =
        caixa->addButton(QStringLiteral("Voltar para a versão anterior"), QMessageBox::AcceptRole);
    QPushButton* cancelar = caixa->addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    // Enter and Escape both land on Cancelar, so going back takes a deliberate choice.
    caixa->setDefaultButton(cancelar);
    caixa->setEscapeButton(cancelar);
    // The clicked button decides, since the result for buttons added by hand is no standard code.
    // The box is tested first because it may be gone once the dialog ends.
    return executar_dialogo(caixa.get()) && caixa && caixa->clickedButton() == voltar;
}

QList<QAction*> acoes_menu_contexto(const Pedido& pedido, QWebEnginePage* pagina, QObject* dono) {
    // The actions belong to `dono` and may outlive the page, so they hold it weakly and do nothing
    // once it is gone.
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
        // Never first and never doubled: for a link with no selected text, the call before the
        // link entry adds nothing.
        if (acoes.isEmpty() || acoes.last()->isSeparator()) return;
        auto* s = new QAction(dono);
        s->setSeparator(true);
        acoes << s;
    };

    const Pedido::EditFlags pode = pedido.editFlags();
    // In an editable field the list is fixed and what can't be done is greyed out; the return
    // below leaves link entries out.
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
        return acoes;
    }
    // Elsewhere only what applies is listed, so the result may be empty.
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
                         // popup() returns at once, so the menu lives on the heap and frees
                         // itself, with its actions, on closing.
                         menu->setAttribute(Qt::WA_DeleteOnClose);
                         menu->addActions(acoes_menu_contexto(*pedido, v->page(), menu));
                         acrescentar_volta(*menu, v);
                         if (menu->isEmpty()) {
                             // A menu never shown never closes, so it must be deleted by hand.
                             delete menu;
                             return;
                         }
                         menu->popup(v->mapToGlobal(ponto));
                     });
}

void oferecer_volta_no_menu(QWebEngineView& vista, std::function<void()> voltar) {
    // The old offer goes first: with two children of the same name, the lookup could return the
    // outdated callback.
    delete volta_de(&vista);
    new VoltaNoMenu(&vista, std::move(voltar));
}

}  // namespace torvelina
