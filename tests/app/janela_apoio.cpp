/*
 * Lets tests act on the program's window and on its restarts. Within this process, the helpers
 * turn the event loop on the GUI thread until a script answers or a dialog can be found and
 * accepted. For a restart, `executar_caso` runs this same test binary again on one disabled case;
 * values go in through environment variables and come back as `key=value` lines on its standard
 * output, which `valor_impresso` picks out.
 */
#include "app/janela_apoio.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMessageBox>
#include <QProcess>
#include <QSessionManager>
#include <QThread>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <optional>
#include <stdexcept>

namespace torvelina::teste {

void terminar_sessao() {
    // Qt makes the application's session manager when the application starts, as its child.
    auto* sessao = qGuiApp->findChild<QSessionManager*>();
    if (!sessao) throw std::runtime_error("sem gerenciador de sessão");
    emit qGuiApp->commitDataRequest(*sessao);
}

bool processar_ate(const std::function<bool()>& condicao, int limite_ms) {
    QDeadlineTimer prazo(limite_ms);
    // The condition is looked at before the deadline, so one that already holds succeeds even with
    // a limit of 0, and one that comes true in the last round of events still counts.
    while (!condicao()) {
        if (prazo.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

QVariant js(QWebEngineView& v, const QString& expressao) {
    // Shared with the callback, which may come after the wait is over.
    auto valor = std::make_shared<std::optional<QVariant>>();
    // The optional tells a reply from no reply: an expression that yields undefined answers with
    // an invalid QVariant, and that still ends the wait.
    v.page()->runJavaScript(expressao, [valor](const QVariant& r) { *valor = r; });
    EXPECT_TRUE(processar_ate([&] { return valor->has_value(); }, 30000))
        << expressao.toStdString();
    return valor->value_or(QVariant());
}

int vistas_existentes() {
    int n = 0;
    for (QWidget* w : QApplication::allWidgets()) n += qobject_cast<QWebEngineView*>(w) != nullptr;
    return n;
}

namespace {

// Counts the dialogs as they are shown: the list of top-level windows has no order, and a notice
// of the program's may stay open under the question shown after it.
class OrdemDosDialogos : public QObject {
  public:
    // Made at the first call and kept for the rest of the process; dialogs shown before that call
    // have no number and count as 0.
    static OrdemDosDialogos& instancia() {
        static auto* o = [] {
            auto* novo = new OrdemDosDialogos;
            qApp->installEventFilter(novo);
            return novo;
        }();
        return *o;
    }
    quint64 ordem(QObject* dialogo) const { return ordens_.value(dialogo, 0); }

  protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() == QEvent::Show && qobject_cast<QDialog*>(objeto)) {
            // Connected once per object, however often it is shown. The entry must go with the
            // object, because a later dialog may be allocated at the same address and would be
            // taken for one already connected.
            if (!ordens_.contains(objeto))
                connect(objeto, &QObject::destroyed, this,
                        [this](QObject* o) { ordens_.remove(o); });
            // Showing a dialog again renumbers it: A gets 1, B gets 2, and A shown once more gets
            // 3 and is the newest.
            ordens_.insert(objeto, ++contador_);
        }
        // The filter only watches; returning true would keep the event from reaching its dialog.
        return false;
    }

  private:
    QHash<QObject*, quint64> ordens_;
    quint64 contador_ = 0;
};

}  // namespace

QWidget* dialogo_aberto() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    const OrdemDosDialogos& ordem = OrdemDosDialogos::instancia();
    QWidget* achado = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(w) && w->isVisible() &&
            (!achado || ordem.ordem(w) > ordem.ordem(achado)))
            achado = w;
    return achado;
}

QString aviso_mostrado(QWebEngineView& v) {
    for (QMessageBox* caixa : v.findChildren<QMessageBox*>())
        if (caixa->isVisible() && caixa->icon() == QMessageBox::Information) return caixa->text();
    return {};
}

// `acao` may not return until its box is answered, so the answer comes from a timer that fires
// inside the event loop the box runs. If several boxes appear, each one found is accepted and the
// last one's details remain.
Aviso aceitar_aviso(const std::function<void()>& acao) {
    Aviso aviso;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        auto* caixa = qobject_cast<QMessageBox*>(dialogo_aberto());
        if (!caixa) return;
        aviso.titulo = caixa->windowTitle();
        aviso.texto = caixa->text();
        // Counted before the box is accepted, since `acao` goes on afterwards and may create or
        // destroy views.
        aviso.vistas = vistas_existentes();
        caixa->accept();
    });
    vigia.start(20);
    acao();
    return aviso;
}

QString executar_caso(const QString& raiz, const QString& caso,
                      const QProcessEnvironment& variaveis, int limite_ms) {
    QProcess filho;
    QProcessEnvironment amb = ambiente_do_programa(raiz);
    amb.insert("TORVELINA_TESTE_RAIZ", raiz);
    // Inserted last, so the caller's variables win over the program's environment on the same
    // name.
    amb.insert(variaveis);
    filho.setProcessEnvironment(amb);
    filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Without the first flag the filter would select a disabled case that is then skipped, and the
    // child would exit with 0 having run nothing.
    filho.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=" + caso});
    EXPECT_TRUE(filho.waitForFinished(limite_ms)) << caso.toStdString();
    const QString saida = QString::fromUtf8(filho.readAllStandardOutput());
    EXPECT_EQ(filho.exitCode(), 0) << saida.toStdString();
    return saida;
}

QString valor_impresso(const QString& saida, const QString& chave) {
    const qsizetype i = saida.indexOf(chave + "=");
    // For "lido=primeira" and the key "lido", `i` is 0, the text from position 5 is taken, and
    // `section` cuts it at the line's end.
    return i < 0 ? QString() : saida.mid(i + chave.size() + 1).section('\n', 0, 0);
}

QString proxima_nota(const QString& raiz, const QString& valor, const QString& fim,
                     QString* saida_toda) {
    QProcessEnvironment variaveis;
    variaveis.insert("TORVELINA_TESTE_VALOR", valor);
    // Left unset when empty, which the child takes as closing the window.
    if (!fim.isEmpty()) variaveis.insert("TORVELINA_TESTE_FIM", fim);
    // The child is this test program, run on its one case that does it.
    const QString saida =
        executar_caso(raiz, "Armazenamento.DISABLED_GravaEFechaAJanela", variaveis, 120000);
    if (saida_toda) *saida_toda = saida;
    return valor_impresso(saida, "lido");
}

}  // namespace torvelina::teste
