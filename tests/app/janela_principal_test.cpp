// The window operations, called from another thread as the bridge and the updater call them,
// with the dialogs answered by the test.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "app/janela/janela_principal.h"
#include "app/janela/janela_progresso.h"
#include "app/janela_apoio.h"

namespace torvelina {
namespace {

// The filter conversion is checked as a plain function, without a window. Semicolons inside the
// parentheses, with or without a space after them, become single spaces, the list is joined with
// ";;" and `*.*` turns into `*`. Patterns already separated by spaces and a bare `*.csv` pass
// through unchanged, and an empty list gives an empty text.
TEST(FiltrosParaQt, SeparaPadroesComEspacoEFazAsteriscoPontoAsteriscoValerParaTudo) {
    struct Caso {
        QStringList entrada;
        QString esperado;
    };
    const std::vector<Caso> casos = {
        {{"Planilhas (*.xlsx;*.xlsm;*.xls;*.csv;*.ods)", "Todos os arquivos (*.*)"},
         "Planilhas (*.xlsx *.xlsm *.xls *.csv *.ods);;Todos os arquivos (*)"},
        {{"Cópias (*.json; *.bak)"}, "Cópias (*.json *.bak)"},
        {{"Texto (*.txt *.md)"}, "Texto (*.txt *.md)"},
        {{"*.csv"}, "*.csv"},
        {{}, ""},
    };
    for (const Caso& c : casos) EXPECT_EQ(filtros_para_qt(c.entrada), c.esperado);
}

// A maximized window with the operations over it; each call is made from a thread of its own
// while the test's loop serves the GUI.
class JanelaPrincipal : public testing::Test {
  protected:
    // Declared before `janela`, which is built from its raw pointer: members are initialized in
    // this order. It is held by pointer so that a test can destroy the view while the operations
    // still exist.
    std::unique_ptr<QWebEngineView> vista = std::make_unique<QWebEngineView>();
    Janela janela = criar_janela(vista.get());
    QTemporaryDir pasta;

    void SetUp() override {
        // This is the size the window has when not maximized. The tests take any width above 1366
        // as proof that it fills the screen.
        vista->resize(1366, 820);
        // As the program does, the page is given before the window shows: a view that makes
        // its page only when first shown comes back unmaximized.
        vista->load(QUrl("about:blank"));
        vista->showMaximized();
        // Only visibility is required here. Whether the maximizing arrived is left to the tests
        // that depend on it, which assert the width themselves.
        ASSERT_TRUE(teste::processar_ate([&] { return vista->isVisible(); }, 10000));
        // The window manager maximizes it a little later.
        teste::processar_ate([&] { return vista->width() > 1366; }, 5000);
    }

    // Runs `f` in another thread; while it runs, `responder` is given each modal dialog once.
    template <class F>
    auto de_outro_fio(F f, std::function<void(QWidget*)> responder = {}) {
        using R = decltype(f());
        // Holds the result without needing a default value of its type. There is no optional of
        // void, so `f` must return something, which is why callers of operations without a result
        // end in `return 0`.
        std::optional<R> resultado;
        std::exception_ptr erro;
        std::atomic<bool> pronto = false;
        std::thread fio([&] {
            try {
                resultado.emplace(f());
            } catch (...) {
                // An exception leaving a thread's function would end the whole process, so it is
                // kept and thrown again on the test's thread, where EXPECT_THROW can see it.
                erro = std::current_exception();
            }
            // Set last, after the result or the exception has been stored, because the waiting
            // loop ends as soon as it reads true.
            pronto = true;
        });
        // Dialogs run loops of their own: the timer is served inside them too.
        QWidget* respondido = nullptr;
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // The timer goes on firing while a dialog is open, so the last one answered is
            // remembered by its address and skipped. Without a responder, dialogs are left alone.
            if (modal && modal != respondido && responder) {
                respondido = modal;
                responder(modal);
            }
        });
        vigia.start(20);
        // The test's thread must serve events here, since the dialogs live in it. The join comes
        // only afterwards, because a thread blocked in a join would serve none.
        teste::processar_ate([&] { return pronto.load(); }, 30000);
        vigia.stop();
        fio.join();
        // Comes before the result is read: when `f` threw, the optional is empty.
        if (erro) std::rethrow_exception(erro);
        return *resultado;
    }
};

// A file of another name than the suggested one is the program's to ask about: the dialog does
// not ask first.
TEST_F(JanelaPrincipal, DialogoSalvarSugereONomeEmDocumentosSemPerguntarPorOutroNome) {
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Another test removes the documents folder, so it is created again here and the tests can run
    // in any order.
    QDir().mkpath(documentos);
    const QString escolhido = QDir(pasta.path()).filePath("pacientes.xlsx");
    // The chosen file already exists, so a dialog that asks about replacing would have reason to
    // do so. Its text is read again at the end to show that choosing a name writes nothing.
    teste::escrever(escolhido, "planilha");
    QString sugerido;
    bool modal_sobre_a_janela = false;
    const ArquivoEscolhido r =
        de_outro_fio([&] { return janela.dialogo_salvar("backup.json"); },
                     [&](QWidget* w) {
                         auto* d = qobject_cast<QFileDialog*>(w);
                         ASSERT_TRUE(d);
                         sugerido = d->selectedFiles().value(0);
                         // Noted while the dialog is open and checked after the call has returned.
                         modal_sobre_a_janela = d->isModal() && d->parentWidget() == vista.get();
                         d->selectFile(escolhido);
                         // `accept` is protected in QFileDialog but public in QDialog. Being
                         // virtual, it still runs the file dialog's own version through the cast.
                         static_cast<QDialog*>(d)->accept();
                     });
    EXPECT_EQ(r.caminho, escolhido);
    // The file exists and nobody was asked about it, so the answer must say that replacing it is
    // still unconfirmed.
    EXPECT_FALSE(r.substituicao_confirmada);
    EXPECT_EQ(sugerido, QDir(documentos).filePath("backup.json"));
    EXPECT_TRUE(modal_sobre_a_janela);
    EXPECT_EQ(teste::ler(escolhido), "planilha");

    const QString cancelado = de_outro_fio([&] { return janela.dialogo_salvar("x.json").caminho; },
                                           [](QWidget* w) { w->close(); });
    EXPECT_TRUE(cancelado.isEmpty());
}

// The next save dialog opens where the user saved last, never where the page would have it.
TEST_F(JanelaPrincipal, DialogoSalvarAbreOndeOUsuarioSalvouPorUltimo) {
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(documentos);
    const QDir escolhida(pasta.filePath("backups da clínica"));
    QDir().mkpath(escolhida.path());
    QStringList pastas_abertas;
    // Notes the folder each dialog opens in before answering it. An empty `escolher` means the
    // user closes the dialog without saving.
    const auto salvar = [&](const QString& nome, const QString& escolher) {
        return de_outro_fio([&] { return janela.dialogo_salvar(nome).caminho; },
                            [&](QWidget* w) {
                                auto* d = qobject_cast<QFileDialog*>(w);
                                pastas_abertas << d->directory().absolutePath();
                                if (escolher.isEmpty()) {
                                    w->close();
                                    return;
                                }
                                d->selectFile(escolher);
                                static_cast<QDialog*>(d)->accept();
                            });
    };
    // The first dialog opens in the documents folder and saves in another. The second opens in
    // that other folder and is cancelled, and the third must still open there: cancelling does not
    // change the remembered folder.
    EXPECT_EQ(salvar("a.json", escolhida.filePath("a.json")), escolhida.filePath("a.json"));
    EXPECT_TRUE(salvar("b.json", {}).isEmpty());
    // A name with folders in it (the Api never passes one) still names no folder.
    EXPECT_TRUE(salvar("../../../etc/c.json", {}).isEmpty());
    EXPECT_EQ(pastas_abertas, QStringList({documentos, escolhida.path(), escolhida.path()}));
}

// Without a documents folder the dialogs open in the home folder, not the working folder.
TEST_F(JanelaPrincipal, DialogosAbremNaPastaPessoalQuandoNaoHaDocumentos) {
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir(documentos).removeRecursively());
    // If the working folder were the home folder, the test could not tell which of the two the
    // dialogs had used.
    ASSERT_NE(QDir::currentPath(), QDir::homePath());
    QString sugerido, pasta_abrir;
    // The returned path is ignored. What counts is what the dialog showed on opening, read before
    // it is closed.
    de_outro_fio([&] { return janela.dialogo_salvar("backup.json").caminho; },
                 [&](QWidget* w) {
                     sugerido = qobject_cast<QFileDialog*>(w)->selectedFiles().value(0);
                     w->close();
                 });
    de_outro_fio([&] { return janela.dialogo_abrir({}); },
                 [&](QWidget* w) {
                     pasta_abrir = qobject_cast<QFileDialog*>(w)->directory().absolutePath();
                     w->close();
                 });
    EXPECT_EQ(sugerido, QDir::home().filePath("backup.json"));
    EXPECT_EQ(pasta_abrir, QDir::homePath());
}

TEST_F(JanelaPrincipal, DialogoAbrirOfereceOsFiltrosEmOrdemEDevolveOsEscolhidos) {
    const QDir d(pasta.path());
    teste::escrever(d.filePath("a.csv"), "1");
    teste::escrever(d.filePath("sem_extensao"), "2");
    QStringList filtros;
    bool varios = false;
    const QStringList r = de_outro_fio(
        [&] {
            return janela.dialogo_abrir(
                {"Planilhas (*.xlsx;*.xlsm;*.xls;*.csv;*.ods)", "Todos os arquivos (*.*)"});
        },
        [&](QWidget* w) {
            auto* dialogo = qobject_cast<QFileDialog*>(w);
            ASSERT_TRUE(dialogo);
            filtros = dialogo->nameFilters();
            // `ExistingFiles` is the mode that lets the user pick several files, all of which must
            // exist.
            varios = dialogo->fileMode() == QFileDialog::ExistingFiles;
            // The folder is set first because the names selected next are given without a path.
            dialogo->setDirectory(d);
            // Several names go in one text, each in quotes, as a user could type them. The file
            // without extension matches none of the first filter's patterns, and the order is not
            // alphabetical, so the result shows that both the choice and its order are kept.
            dialogo->selectFile("\"sem_extensao\" \"a.csv\"");
            static_cast<QDialog*>(dialogo)->accept();
        });
    EXPECT_EQ(filtros, QStringList({"Planilhas (*.xlsx *.xlsm *.xls *.csv *.ods)",
                                    "Todos os arquivos (*)"}));
    EXPECT_TRUE(varios);
    EXPECT_EQ(r, QStringList({d.filePath("sem_extensao"), d.filePath("a.csv")}));

    const QStringList cancelado =
        de_outro_fio([&] { return janela.dialogo_abrir({}); }, [](QWidget* w) { w->close(); });
    EXPECT_TRUE(cancelado.isEmpty());
}

TEST_F(JanelaPrincipal, ConfirmarPerguntaSimOuNaoComNaoComoPadrao) {
    struct Caso {
        const char* nome;
        std::function<void(QMessageBox*)> responder;
        bool esperado;
    };
    // Only an explicit Yes counts as consent. The default button and closing the box both give
    // false, so a hasty Enter replaces nothing.
    const std::vector<Caso> casos = {
        {"Sim", [](QMessageBox* c) { c->button(QMessageBox::Yes)->click(); }, true},
        {"Não", [](QMessageBox* c) { c->button(QMessageBox::No)->click(); }, false},
        {"Enter no botão padrão", [](QMessageBox* c) { c->defaultButton()->click(); }, false},
        {"fechada pelo usuário", [](QMessageBox* c) { c->close(); }, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QString titulo, texto, sim, nao;
        const bool r = de_outro_fio(
            [&] { return janela.confirmar("Cuidado: arquivo será substituído", "Deseja mesmo?"); },
            [&](QWidget* w) {
                auto* caixa = qobject_cast<QMessageBox*>(w);
                ASSERT_TRUE(caixa);
                EXPECT_EQ(caixa->parentWidget(), vista.get());
                // The message may carry a manifest's or a file's text: never read as markup.
                EXPECT_EQ(caixa->textFormat(), Qt::PlainText);
                titulo = caixa->windowTitle();
                texto = caixa->text();
                // The button labels are compared too, since they must be in Portuguese like the
                // rest of the program.
                sim = caixa->button(QMessageBox::Yes)->text();
                nao = caixa->button(QMessageBox::No)->text();
                caso.responder(caixa);
            });
        EXPECT_EQ(r, caso.esperado);
        EXPECT_EQ(titulo, "Cuidado: arquivo será substituído");
        EXPECT_EQ(texto, "Deseja mesmo?");
        EXPECT_EQ(sim, "Sim");
        EXPECT_EQ(nao, "Não");
    }
}

// The window keeps filling the screen: a window recreated or restored to its normal size would
// shrink to 1366 × 820 (the virtual display is 1920 × 1080, with a window manager).
TEST_F(JanelaPrincipal, SempreNoTopoLigaEDesligaSemTirarAJanelaDoMaximizado) {
    const QSize cheio = vista->size();
    // Without a window that really fills the screen, the size comparisons below could not reveal a
    // shrink.
    ASSERT_GT(cheio.width(), 1366);
    // On first, then off: the second pass shows that the flag is also removed, and both passes
    // compare with the size from before the first change.
    for (bool ligado : {true, false}) {
        de_outro_fio([&] {
            janela.sempre_no_topo(ligado);
            return 0;
        });
        // The condition is never true, so this only serves events for 300 ms, giving the window
        // manager time to apply the change or to spoil the size.
        teste::processar_ate([] { return false; }, 300);
        EXPECT_EQ(bool(vista->windowHandle()->flags() & Qt::WindowStaysOnTopHint), ligado);
        EXPECT_TRUE(vista->isMaximized());
        EXPECT_EQ(vista->size(), cheio);
    }
}

TEST_F(JanelaPrincipal, RestaurarTrazDeVoltaAJanelaMinimizadaDoMesmoTamanho) {
    const QSize cheio = vista->size();
    ASSERT_GT(cheio.width(), 1366);
    vista->showMinimized();
    // Minimizing is also up to the window manager, so it is waited for before the window is
    // restored.
    teste::processar_ate([&] { return vista->isMinimized(); }, 5000);
    de_outro_fio([&] {
        janela.restaurar_e_mostrar();
        return 0;
    });
    teste::processar_ate([] { return false; }, 300);
    EXPECT_TRUE(vista->isVisible());
    EXPECT_FALSE(vista->isMinimized());
    EXPECT_EQ(vista->size(), cheio);
}

TEST_F(JanelaPrincipal, CarregaUmEnderecoERodaUmScriptNaPagina) {
    const QString arquivo = QDir(pasta.path()).filePath("p.html");
    teste::escrever(arquivo, "<!doctype html><title>antes</title>");
    std::atomic<bool> carregou = false;
    QObject::connect(vista.get(), &QWebEngineView::loadFinished, [&](bool ok) { carregou = ok; });
    de_outro_fio([&] {
        janela.carregar(QUrl::fromLocalFile(arquivo));
        return 0;
    });
    ASSERT_TRUE(teste::processar_ate([&] { return carregou.load(); }, 30000));
    EXPECT_EQ(vista->url(), QUrl::fromLocalFile(arquivo));

    de_outro_fio([&] {
        // The title is the proof that the script ran in the loaded page: the file sets "antes" and
        // only this script changes it.
        janela.executar_script("document.title = 'depois'");
        return 0;
    });
    EXPECT_TRUE(teste::processar_ate([&] { return vista->title() == "depois"; }, 10000));
}

// The update's progress window: over the main window without blocking it, its figures as the
// updater reports them, and every way the user may stop it.
TEST_F(JanelaPrincipal, ProgressoMostraOsNumerosEOUsuarioPodeCancelar) {
    struct Cancelamento {
        const char* nome;
        std::function<void(QDialog*)> fazer;
    };
    const std::vector<Cancelamento> cancelamentos = {
        {"botão Cancelar",
         [](QDialog* d) {
             const auto botoes = d->findChildren<QPushButton*>();
             // A single button is expected, so the click below can only be the cancel one.
             ASSERT_EQ(botoes.size(), 1);
             EXPECT_EQ(botoes[0]->text(), "Cancelar");
             botoes[0]->click();
         }},
        {"Esc", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"janela fechada pelo usuário", [](QDialog* d) { d->close(); }},
    };
    const qint64 MB = 1024 * 1024;
    // The bar counts in thousandths and is cut, not rounded: 12.3 of 27 MB is 455.55 thousandths,
    // so the value is 455 and the label says 45%. Sizes in the text are rounded instead: 200 KB
    // and 700 bytes are 200.68 KB, shown as 201 KB. A total that is unknown, or smaller than what
    // has arrived, drops the percentage and makes the bar a moving one.
    const struct {
        qint64 recebidos, total;
        QString texto;
        int maximo, valor;  // the bar's; a maximum of 0 is a moving bar
    } numeros[] = {
        {0, 27 * MB, "0% — 0,0 MB de 27,0 MB", 1000, 0},
        {qint64(12.3 * MB), 27 * MB, "45% — 12,3 MB de 27,0 MB", 1000, 455},
        {27 * MB, 27 * MB, "100% — 27,0 MB de 27,0 MB", 1000, 1000},
        {qint64(12.3 * MB), -1, "12,3 MB baixados", 0, 0},
        {28 * MB, 27 * MB, "28,0 MB baixados", 0, 0},  // more than announced
        // A page of a few hundred kilobytes in kilobytes, not "0,0 MB de 0,3 MB".
        {0, 300 * 1024, "0% — 0 KB de 300 KB", 1000, 0},
        {150 * 1024, 300 * 1024, "50% — 150 KB de 300 KB", 1000, 500},
        {200 * 1024 + 700, -1, "201 KB baixados", 0, 0},
        {512 * 1024, 2 * MB, "25% — 0,5 MB de 2,0 MB", 1000, 250},  // the total's unit
    };

    for (const Cancelamento& cancelamento : cancelamentos) {
        SCOPED_TRACE(cancelamento.nome);
        // Counts the calls instead of noting that one happened, so a cancellation reported twice
        // would be caught.
        std::atomic<int> cancelado = 0;
        de_outro_fio([&] {
            janela.mostrar_progresso([&] { ++cancelado; });
            return 0;
        });
        // The progress window is a child of the view and yet a window of its own, so it is found
        // through the view. Finding exactly one also shows that the previous pass left none
        // behind.
        const auto janelas = vista->findChildren<JanelaProgresso*>();
        ASSERT_EQ(janelas.size(), 1);
        JanelaProgresso* d = janelas[0];
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(d->isWindow());
        EXPECT_EQ(d->windowModality(), Qt::NonModal);  // the main window can still be closed
        EXPECT_EQ(d->windowTitle(), "Torvelina");
        QStringList textos;
        for (QLabel* l : d->findChildren<QLabel*>()) textos << l->text();
        EXPECT_TRUE(textos.contains("Baixando a atualização…")) << textos.join('|').toStdString();
        QProgressBar* barra = d->findChild<QProgressBar*>();
        ASSERT_TRUE(barra);
        EXPECT_EQ(barra->maximum(), 0);  // nothing known yet

        for (const auto& n : numeros) {
            SCOPED_TRACE(n.texto.toStdString());
            de_outro_fio([&] {
                janela.atualizar_progresso(n.recebidos, n.total);
                return 0;
            });
            // The figures are in the last label. They are waited for because the change may show
            // only after the call has returned, and the bar is read once the text is right.
            EXPECT_TRUE(teste::processar_ate(
                [&] { return d->findChildren<QLabel*>().constLast()->text() == n.texto; }, 5000))
                << d->findChildren<QLabel*>().constLast()->text().toStdString();
            EXPECT_EQ(barra->maximum(), n.maximo);
            // A moving bar has no meaningful value, so only its maximum of 0 is checked.
            if (n.maximo > 0) {
                EXPECT_EQ(barra->value(), n.valor);
            }
        }

        cancelamento.fazer(d);
        // Checked without serving events in between: the user's action must report the
        // cancellation and hide the window at once.
        EXPECT_EQ(cancelado, 1);
        EXPECT_FALSE(d->isVisible());
        de_outro_fio([&] {
            // The updater still closes the progress after a cancellation. That must remove the
            // hidden window without reporting a second cancellation and leave the main window
            // open.
            janela.fechar_progresso();
            return 0;
        });
        EXPECT_TRUE(vista->findChildren<JanelaProgresso*>().isEmpty());
        EXPECT_EQ(cancelado, 1);
        EXPECT_TRUE(vista->isVisible());
    }
}

TEST_F(JanelaPrincipal, DestruirFechaAJanelaEDepoisAsOperacoesFalhamSemQuebrar) {
    bool fim_do_laco = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { fim_do_laco = true; });
    std::thread fio;
    // The thread is started from inside the event loop, since a request to quit made before `exec`
    // would have no effect. The loop returns only when `destruir` has ended it.
    QTimer::singleShot(0, [&] { fio = std::thread([&] { janela.destruir(); }); });
    QApplication::exec();
    fio.join();
    EXPECT_TRUE(fim_do_laco);
    EXPECT_FALSE(vista->isVisible());

    // From here on the operations outlive the view they were built on. Each must fail with an
    // exception instead of touching the destroyed window.
    vista.reset();
    EXPECT_THROW(de_outro_fio([&] { return janela.confirmar("t", "m"); }), std::runtime_error);
    EXPECT_THROW(de_outro_fio([&] { return janela.dialogo_abrir({}); }), std::runtime_error);
    // Called straight from the test's own thread, so the failure is shown to hold on the GUI
    // thread as well as on another.
    EXPECT_THROW(janela.sempre_no_topo(true), std::runtime_error);
}

}  // namespace
}  // namespace torvelina
