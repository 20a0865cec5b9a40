#include "app/janela_principal.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <stdexcept>

#include "app/encerramento.h"

namespace torvelina {

namespace {

// Each operation may run late, after the window is gone: the view is held weakly.
QWebEngineView& viva(const QPointer<QWebEngineView>& vista) {
    if (!vista) throw std::runtime_error("a janela do programa já foi fechada");
    return *vista;
}

// Remembers whether the window was maximized before it was minimized: some systems report a
// minimized window without its maximized state, and restoring it from that report would bring
// it back at its normal size.
class LembraMaximizada : public QObject {
  public:
    explicit LembraMaximizada(QWidget* janela) : QObject(janela) {
        janela->installEventFilter(this);
    }
    bool maximizada = false;

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() == QEvent::WindowStateChange) {
            const Qt::WindowStates antes =
                static_cast<QWindowStateChangeEvent*>(evento)->oldState();
            const Qt::WindowStates agora = static_cast<QWidget*>(objeto)->windowState();
            // Minimizing, or leaving the minimized state, is no choice about the size.
            if (!(agora & Qt::WindowMinimized) && !(antes & Qt::WindowMinimized))
                maximizada = agora & Qt::WindowMaximized;
        }
        return false;
    }
};

QString pasta_documentos() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

}  // namespace

QString filtros_para_qt(const QStringList& filtros) {
    static const QRegularExpression forma(QStringLiteral(R"(^(.*?)\s*\(([^()]*)\)\s*$)"));
    static const QRegularExpression separador(QStringLiteral(R"([;\s]+)"));
    QStringList convertidos;
    for (const QString& filtro : filtros) {
        const QRegularExpressionMatch m = forma.match(filtro);
        if (!m.hasMatch()) {
            convertidos << filtro;
            continue;
        }
        QStringList padroes = m.captured(2).split(separador, Qt::SkipEmptyParts);
        for (QString& p : padroes)
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        convertidos << m.captured(1) + QStringLiteral(" (") + padroes.join(' ') + ')';
    }
    return convertidos.join(QStringLiteral(";;"));
}

Janela criar_janela(QWebEngineView* vista_inicial) {
    const QPointer<QWebEngineView> vista(vista_inicial);
    const QPointer<LembraMaximizada> lembranca = new LembraMaximizada(vista_inicial);
    lembranca->maximizada = vista_inicial->isMaximized();
    Janela j;

    j.dialogo_salvar = [vista](const QString& nome) {
        return na_interface([vista, nome]() -> QStringList {
            // The program asks its own question before replacing a file of another name.
            const QString caminho =
                QFileDialog::getSaveFileName(&viva(vista), QStringLiteral("Salvar como"),
                                             QDir(pasta_documentos()).filePath(nome), QString(),
                                             nullptr, QFileDialog::DontConfirmOverwrite);
            if (caminho.isEmpty()) return {};
            return {caminho};
        });
    };

    j.dialogo_abrir = [vista](const QStringList& filtros) {
        return na_interface([vista, filtros] {
            return QFileDialog::getOpenFileNames(&viva(vista), QStringLiteral("Abrir"),
                                                 pasta_documentos(), filtros_para_qt(filtros));
        });
    };

    j.confirmar = [vista](const QString& titulo, const QString& mensagem) {
        return na_interface([vista, titulo, mensagem] {
            // On the heap: the end of the session may tear the window down, and its children
            // with it, while the question is open.
            const QPointer<QMessageBox> caixa =
                new QMessageBox(QMessageBox::Question, titulo, mensagem,
                                QMessageBox::Yes | QMessageBox::No, &viva(vista));
            caixa->setDefaultButton(QMessageBox::No);
            // Qt's own button texts are English unless a translation is installed.
            caixa->button(QMessageBox::Yes)->setText(QStringLiteral("Sim"));
            caixa->button(QMessageBox::No)->setText(QStringLiteral("Não"));
            const bool sim = caixa->exec() == QMessageBox::Yes && caixa;
            delete caixa;
            return sim;
        });
    };

    j.restaurar_e_mostrar = [vista, lembranca] {
        na_interface([vista, lembranca] {
            QWebEngineView& v = viva(vista);
            Qt::WindowStates estado = v.windowState() & ~Qt::WindowMinimized;
            if (lembranca && lembranca->maximizada) estado |= Qt::WindowMaximized;
            v.setWindowState(estado);
            v.show();
            v.raise();
            v.activateWindow();
        });
    };

    j.sempre_no_topo = [vista](bool ligado) {
        na_interface([vista, ligado] {
            // On the native window: the widget's setWindowFlag would recreate the window and
            // lose its maximized state.
            if (QWindow* w = viva(vista).windowHandle())
                w->setFlag(Qt::WindowStaysOnTopHint, ligado);
        });
    };

    j.carregar = [vista](const QUrl& endereco) {
        na_interface([vista, endereco] { viva(vista).load(endereco); });
    };

    j.executar_script = [vista](const QString& script) {
        na_interface([vista, script] { viva(vista).page()->runJavaScript(script); });
    };

    j.destruir = [vista] {
        na_interface([vista] {
            if (vista) vista->close();
            // Closing the last window ends the loop; quitting as well makes sure of it.
            QCoreApplication::quit();
        });
    };

    return j;
}

}  // namespace torvelina
