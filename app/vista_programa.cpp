/*
 * Gives one web view its desktop behaviour by handing it to three helpers in turn: page dialogs,
 * context menu and printing.
 */
#include "app/vista_programa.h"

#include <QWebEngineView>

#include "app/dialogos_janela.h"
#include "app/impressao.h"
#include "app/menu_contexto.h"
#include "bridge/pagina_sistema.h"

namespace torvelina {

void preparar_vista(QWebEngineView& vista, EscolherImpressora escolher) {
    definir_dialogos(*vista.page(), dialogos_sobre(&vista));
    usar_menu_proprio(vista);
    imprimir_quando_pedido(vista, std::move(escolher));
}

}  // namespace torvelina
