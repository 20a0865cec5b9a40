#include "app/janela/janela_principal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "app/janela/aviso_programa.h"
#include "app/janela/decisoes_atencao.h"
#include "app/janela/dialogos_em_curso.h"
#include "app/janela/janela_progresso.h"
#include "app/janela/pastas_dialogos.h"
#include "bridge/pagina_sistema.h"
#include "core/na_interface.h"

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

// The save dialog, whose own question before a file is replaced covers the suggested name: an
// existing file of another name is asked about by the program, with its own warning, unless the
// system's dialog asks about every file.
class DialogoSalvar : public QFileDialog {
  public:
    DialogoSalvar(QWidget* janela, const QString& pasta, const QString& sugerido)
        : QFileDialog(janela, QStringLiteral("Salvar como"), pasta), sugerido_(sugerido) {
        setAcceptMode(QFileDialog::AcceptSave);
        selectFile(sugerido);
    }

    // Whether the dialog asked before the chosen file, which exists, is replaced.
    bool perguntou() const { return perguntou_; }

    void accept() override {
        const QFileInfo escolhido(selectedFiles().value(0));
        const bool outro_nome = escolhido.fileName().compare(sugerido_, Qt::CaseInsensitive) != 0;
        // A system's dialog has asked already, whatever the name, before it gets here; the
        // program's own dialog is drawn on the screen and asks now, as told.
        const bool do_sistema = testAttribute(Qt::WA_DontShowOnScreen);
        setOption(QFileDialog::DontConfirmOverwrite, outro_nome);
        perguntou_ = escolhido.exists() && (do_sistema || !outro_nome);
        QFileDialog::accept();
    }

  private:
    QString sugerido_;
    bool perguntou_ = false;
};

// When the page last brought the window forward, and when the user last put it away: minimized
// it, or moved to another program.
class LembraAtencao : public QObject {
  public:
    explicit LembraAtencao(QWidget* janela) : QObject(janela) {
        janela->installEventFilter(this);
        connect(qApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState estado) {
                    if (estado != Qt::ApplicationActive) afastada_agora();
                });
    }
    MomentosAtencao momentos;

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() == QEvent::WindowStateChange &&
            !(static_cast<QWindowStateChangeEvent*>(evento)->oldState() & Qt::WindowMinimized) &&
            (static_cast<QWidget*>(objeto)->windowState() & Qt::WindowMinimized))
            afastada_agora();
        return false;
    }

  private:
    void afastada_agora() { momentos.afastada = std::chrono::steady_clock::now(); }
};

// Restores `v` from minimized (maximized again when it was), shows, raises and activates it.
void trazer(QWebEngineView& v, const LembraMaximizada* lembranca) {
    Qt::WindowStates estado = v.windowState() & ~Qt::WindowMinimized;
    if (lembranca && lembranca->maximizada) estado |= Qt::WindowMaximized;
    v.setWindowState(estado);
    v.show();
    v.raise();
    v.activateWindow();
}

// On the native window: the widget's setWindowFlag would recreate the window and lose its
// maximized state.
void no_topo(QWebEngineView& v, bool ligado) {
    if (QWindow* w = v.windowHandle()) w->setFlag(Qt::WindowStaysOnTopHint, ligado);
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

    // Where the user last saved: the next save dialog opens there. GUI thread only.
    const auto ultima_pasta = std::make_shared<QString>();

    j.dialogo_salvar = [vista, ultima_pasta](const QString& nome) {
        return na_interface([vista, ultima_pasta, nome] {
            // Never in a folder the page names: where the user saved last, else the documents.
            const QString pasta = !ultima_pasta->isEmpty() && QFileInfo(*ultima_pasta).isDir()
                                      ? *ultima_pasta
                                      : pasta_documentos();
            NoHeap<DialogoSalvar> d(&viva(vista), pasta, QFileInfo(nome).fileName());
            if (executar_dialogo(d.get()) != QDialog::Accepted || !d) return ArquivoEscolhido();
            const QString escolhido = d->selectedFiles().value(0);
            if (!escolhido.isEmpty()) *ultima_pasta = QFileInfo(escolhido).absolutePath();
            return ArquivoEscolhido(escolhido, d->perguntou());
        });
    };

    j.dialogo_abrir = [vista](const QStringList& filtros) {
        return na_interface([vista, filtros] {
            NoHeap<QFileDialog> d(&viva(vista), QStringLiteral("Abrir"), pasta_documentos(),
                                  filtros_para_qt(filtros));
            d->setFileMode(QFileDialog::ExistingFiles);
            if (executar_dialogo(d.get()) != QDialog::Accepted || !d) return QStringList();
            return d->selectedFiles();
        });
    };

    j.responder = [vista](const QString& titulo, const QString& mensagem) {
        return na_interface([vista, titulo, mensagem]() -> std::optional<bool> {
            CaixaDoPrograma caixa(&viva(vista), QMessageBox::Question, mensagem,
                                  QMessageBox::NoButton, titulo);
            caixa.sim_e_nao();
            QAbstractButton* nao = caixa->button(QMessageBox::No);
            // A box closed by its window's button reports its "No" too, without clicking it.
            bool disse_nao = false;
            QObject::connect(nao, &QAbstractButton::clicked, nao,
                             [&disse_nao] { disse_nao = true; });
            const std::optional<int> resultado = executar_dialogo(caixa.get());
            if (resultado == QMessageBox::Yes) return true;
            if (disse_nao) return false;
            return std::nullopt;
        });
    };
    j.confirmar = [responder = j.responder](const QString& titulo, const QString& mensagem) {
        return responder(titulo, mensagem).value_or(false);
    };

    j.avisar = [vista](const QString& texto) {
        na_interface([vista, texto] { mostrar_aviso(&viva(vista), texto); });
    };

    j.restaurar_e_mostrar = [vista, lembranca] {
        na_interface([vista, lembranca] { trazer(viva(vista), lembranca); });
    };

    j.sempre_no_topo = [vista](bool ligado) {
        na_interface([vista, ligado] { no_topo(viva(vista), ligado); });
    };

    const QPointer<LembraAtencao> atencao = new LembraAtencao(vista_inicial);
    j.chamar_atencao = [vista, lembranca, atencao] {
        return na_interface([vista, lembranca, atencao] {
            QWebEngineView& v = viva(vista);
            const auto agora = std::chrono::steady_clock::now();
            if (!atencao || !trazer_a_frente(atencao->momentos, agora)) {
                QApplication::alert(&v);
                return false;
            }
            atencao->momentos.trazida = agora;
            trazer(v, lembranca);
            no_topo(v, true);
            return true;
        });
    };

    j.carregar = [vista](const QUrl& endereco) {
        na_interface([vista, endereco] {
            carregar_pelo_programa(*viva(vista).page(), endereco, CargaPrograma::PaginaNova);
        });
    };

    j.executar_script = [vista](const QString& script) {
        na_interface([vista, script] { viva(vista).page()->runJavaScript(script); });
    };

    j.destruir = [vista] { na_interface([vista] { fechar_janela_em_ordem(vista); }); };

    // The progress window of the moment; read and written on the GUI thread only.
    const auto progresso = std::make_shared<QPointer<JanelaProgresso>>();

    j.mostrar_progresso = [vista, progresso](std::function<void()> ao_cancelar) {
        na_interface([vista, progresso, ao_cancelar] {
            delete progresso->data();
            *progresso = new JanelaProgresso(&viva(vista), ao_cancelar);
            (*progresso)->show();
        });
    };

    j.atualizar_progresso = [progresso](qint64 recebidos, qint64 total) {
        // Not waited for: the download goes on at once and the window catches up.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [progresso, recebidos, total] {
                if (*progresso) (*progresso)->mostrar(recebidos, total);
            },
            Qt::QueuedConnection);
    };

    j.fechar_progresso = [progresso] {
        // The window goes with the view: once the view is gone there is nothing to take away.
        na_interface([progresso] { delete progresso->data(); });
    };

    return j;
}

}  // namespace torvelina
