#include "app/janela/vista_programa.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWebEngineView>
#include <memory>

#include "app/janela/dialogos_em_curso.h"
#include "app/janela/dialogos_janela.h"
#include "app/janela/impressao.h"
#include "app/janela/menu_contexto.h"
#include "bridge/pagina_sistema.h"

namespace torvelina {

namespace {

bool tecla_de_usuario(const QKeyEvent& tecla) {
    switch (tecla.key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_Escape:
            return false;
        default:
            return !tecla.isAutoRepeat();
    }
}

// The user's clicks and key presses in the view, as the window receives them: a script's own
// events never come this way. Watched on the application, since the engine draws the page in a
// child widget that it may replace.
class VigiaAtivacao : public QObject {
  public:
    explicit VigiaAtivacao(QWebEngineView& vista) : QObject(&vista), vista_(&vista) {
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        const QEvent::Type tipo = evento->type();
        const bool usuario =
            tipo == QEvent::MouseButtonPress || tipo == QEvent::TouchBegin ||
            (tipo == QEvent::KeyPress && tecla_de_usuario(*static_cast<QKeyEvent*>(evento)));
        if (!usuario || !vista_) return false;
        auto* widget = qobject_cast<QWidget*>(alvo);
        if (widget && (widget == vista_ || vista_->isAncestorOf(widget)) && vista_->page())
            registrar_ativacao(*vista_->page());
        return false;
    }

  private:
    QPointer<QWebEngineView> vista_;
};

}  // namespace

void preparar_vista(QWebEngineView& vista, EscolherImpressora escolher) {
    auto avisos = std::make_shared<AvisosPagina>();
    ao_carregar_pelo_programa(*vista.page(), [avisos] { *avisos = AvisosPagina(); });
    definir_dialogos(*vista.page(), dialogos_sobre(&vista, avisos));
    usar_menu_proprio(vista);
    imprimir_quando_pedido(vista, std::move(escolher), avisos);
    new VigiaAtivacao(vista);
    fechar_em_ordem_ao_fechar(vista);
}

}  // namespace torvelina
