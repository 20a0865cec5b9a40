// The window as a desktop program under a non-Portuguese system locale: the engine's language,
// Qt's own texts, the right-click menu, the page's dialogs and printing, with the real engine.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <functional>
#include <memory>

#include "app/inicio/idioma.h"
#include "app/janela/impressao.h"
#include "app/janela/menu_contexto.h"
#include "app/janela/vista_programa.h"
#include "app/janela_apoio.h"
#include "bridge/pagina_sistema.h"
#include "core/identidade.h"

namespace torvelina {
namespace {

// A page of the program's shown as the program shows it: Portuguese set up before the engine
// starts, the system page's own page class, the window prepared by preparar_vista.
class VistaPrograma : public testing::Test {
  protected:
    // Members are destroyed in reverse order, so the folder outlives the page, view and profile
    // below it. Each of those depends on what is declared above it.
    QTemporaryDir pasta;
    std::unique_ptr<QWebEngineProfile> perfil;
    std::unique_ptr<QWebEnginePage> pagina;
    std::unique_ptr<QWebEngineView> vista;

    // A failed ASSERT_ here makes gtest skip the test body, so no test runs without its folder.
    // falar_portugues comes before the first profile is created, and the profile gets its own
    // Portuguese setup before a page uses it.
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        falar_portugues();
        perfil = std::make_unique<QWebEngineProfile>();
        portugues_no_perfil(*perfil);
    }

    // The view goes first because it shows the page, and the page goes before the profile because
    // Qt requires a profile to outlive its pages. Swapping these lines would destroy the profile
    // while a page still uses it.
    void TearDown() override {
        vista.reset();
        pagina.reset();
        perfil.reset();
    }

    // Shows `endereco` (which the page then never leaves) in a window and waits for it.
    void abrir(const QUrl& endereco, EscolherImpressora escolher = dialogo_imprimir) {
        // The same address goes to the page's constructor function and later to load(), so the
        // page starts out knowing the address it is meant to stay on.
        pagina.reset(criar_pagina_sistema(perfil.get(), endereco));
        vista = std::make_unique<QWebEngineView>();
        vista->setPage(pagina.get());
        // The view is prepared before load() and show(), so the first document already runs with
        // the program's dialogs, menu and printing. The printer chooser is moved in here; tests
        // that must not open a print dialog pass their own.
        preparar_vista(*vista, std::move(escolher));
        vista->resize(1000, 700);
        bool pronto = false;
        QObject::connect(pagina.get(), &QWebEnginePage::loadFinished, [&](bool) { pronto = true; });
        vista->load(endereco);
        vista->show();
        // ASSERT_ macros leave with a plain return, which is why abrir returns void. Exposure is
        // waited for as well as loading, because the tests send mouse events to the window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(vista.get()));
        ASSERT_TRUE(teste::processar_ate([&] { return pronto; }, 30000));
    }

    // The doctype keeps the page out of quirks mode, and the charset makes accents such as the one
    // in "às" decode as UTF-8. The same file is rewritten on each call, so a test has one such
    // page at a time.
    void abrir_html(const QByteArray& html, EscolherImpressora escolher = dialogo_imprimir) {
        const QString caminho = QDir(pasta.path()).filePath("pagina.html");
        teste::escrever(caminho, "<!doctype html><meta charset=utf-8>" + html);
        abrir(QUrl::fromLocalFile(caminho), std::move(escolher));
    }

    // The value of a script expression; the event loop runs meanwhile (dialogs included).
    QVariant js(const QString& expressao) {
        // runJavaScript answers later, through the event loop, so the value is collected by a
        // callback. EXPECT_ is used because a function that returns a value cannot hold an
        // ASSERT_; after a timeout the caller gets an invalid QVariant, which reads as "", 0 or an
        // empty list.
        QVariant resultado;
        bool pronto = false;
        pagina->runJavaScript(expressao, [&](const QVariant& v) {
            resultado = v;
            pronto = true;
        });
        EXPECT_TRUE(teste::processar_ate([&] { return pronto; }, 30000)) << expressao.toStdString();
        return resultado;
    }

    // The centre of the element `seletor`, in the view's coordinates.
    QPoint centro(const QString& seletor) {
        // The selector is pasted between single quotes, so it must not contain one. The rectangle
        // is relative to the visible area, which matches view coordinates at normal zoom. For
        // #texto in PAGINA_MENU, a 20px margin and a 300px width give x = 20 + 150 = 170.
        const QVariantList r = js("(() => { const r = document.querySelector('" + seletor +
                                  "').getBoundingClientRect();"
                                  "return [r.x + r.width / 2, r.y + r.height / 2]; })()")
                                   .toList();
        // value() tolerates a short list: if the element is missing the script throws, the list is
        // empty and the result is (0, 0).
        return QPoint(r.value(0).toInt(), r.value(1).toInt());
    }
};

// Each dialog that opens is given to `responder` once, until `pronto` holds.
void responder_dialogos(const std::function<void(QWidget*)>& responder,
                        const std::function<bool()>& pronto) {
    // Kept for comparison only, so a dialog still open at the next tick is not answered a second
    // time.
    QWidget* respondido = nullptr;
    QTimer vigia;
    // Polling is needed because the dialog opens while the event loop is already running, with no
    // call here to wait on. The timer keeps firing inside a dialog's own nested loop too. It is
    // local, so it stops as soon as the function returns.
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QWidget* aberto = teste::dialogo_aberto();
        if (aberto && aberto != respondido) {
            respondido = aberto;
            responder(aberto);
        }
    });
    vigia.start(20);
    EXPECT_TRUE(teste::processar_ate(pronto, 30000));
}

// Serves `html` to each request on 127.0.0.1 and keeps the requests' headers.
class ServidorPagina : public QTcpServer {
  public:
    explicit ServidorPagina(QByteArray html) : html_(std::move(html)) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Takes all the connections waiting at this moment; nextPendingConnection returns null
            // when none is left.
            while (QTcpSocket* s = nextPendingConnection()) {
                // The socket is the context object, so the connection goes away with it.
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    pedidos += s->readAll();
                    if (!pedidos.contains("\r\n\r\n")) return;
                    // Content-Length counts bytes, which is what size() gives for a QByteArray, so
                    // accented UTF-8 text is measured correctly. disconnectFromHost sends what is
                    // still buffered before closing, as "Connection: close" announces.
                    s->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                        "Connection: close\r\nContent-Length: " +
                        QByteArray::number(html_.size()) + "\r\n\r\n" + html_);
                    s->disconnectFromHost();
                });
            }
        });
        // With no port given the system picks a free one, so parallel runs do not collide. The
        // test checks isListening() and builds its address from serverPort().
        listen(QHostAddress::LocalHost);
    }
    QByteArray pedidos;

  private:
    QByteArray html_;
};

TEST_F(VistaPrograma, MotorFalaPortuguesDoBrasilSobLocaleNaoPortugues) {
    // Under a Portuguese system locale the checks below could pass without the program's own
    // setup, so the test refuses to run there.
    ASSERT_FALSE(qEnvironmentVariable("LANG").startsWith("pt"));
    // A real HTTP server is used because a file address sends no request headers, and
    // Accept-Language is one of the things checked. The empty required field is invalid from the
    // start, so its validationMessage is the engine's own text.
    ServidorPagina servidor(
        "<!doctype html><meta charset=utf-8><form><input id=c required>"
        "<input id=d type=date value=2024-03-05></form>");
    ASSERT_TRUE(servidor.isListening());
    abrir(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(servidor.serverPort())));

    EXPECT_EQ(js("navigator.language").toString(), "pt-BR");
    EXPECT_EQ(js("navigator.languages[0]").toString(), "pt-BR");
    EXPECT_TRUE(servidor.pedidos.contains("Accept-Language: pt-BR")) << servidor.pedidos.data();
    EXPECT_EQ(js("document.getElementById('c').validationMessage").toString(),
              "Preencha este campo.");
    // Brazilian order, day first, as date fields show it.
    EXPECT_EQ(js("new Date(2024, 2, 5).toLocaleDateString()").toString(), "05/03/2024");
    // JavaScript months start at 0, so 2 is March. The undefined locale makes the formatter use
    // the engine's default, which is what is under test.
    EXPECT_EQ(js("new Intl.DateTimeFormat(undefined, {dateStyle: 'medium'})"
                 ".format(new Date(2024, 2, 5))")
                  .toString(),
              "5 de mar. de 2024");
}

TEST_F(VistaPrograma, TextosDoQtEmPortugues) {
    struct Caso {
        const char* contexto;
        const char* texto;
        const char* esperado;
    };
    // translate() returns the source text when it finds no entry, so a missing translation shows
    // up as "Cancel" instead of "Cancelar". The context must match the one Qt uses for that text,
    // or the lookup fails in the same way.
    const Caso casos[] = {
        {"QPlatformTheme", "Cancel", "Cancelar"},
        {"QPlatformTheme", "Save", "Salvar"},
        {"QFileDialog", "All Files (*)", "Todos os arquivos (*)"},
        {"QPrintDialog", "Print", "Imprimir"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(QCoreApplication::translate(c.contexto, c.texto), QString::fromUtf8(c.esperado))
            << c.contexto << " / " << c.texto;
    // A default-constructed QLocale is the program's default locale, which can differ from the
    // system's.
    EXPECT_EQ(QLocale().name(), "pt_BR");
}

// The ids are the click targets of the two menu tests. The two links differ on purpose: one leads
// to another site, the other resolves to this page's own address plus a fragment. The field's 11
// characters are counted on later.
const QByteArray PAGINA_MENU =
    "<body style='margin:20px'><input id=campo value='Maria Souza' style='width:300px'>"
    "<p id=texto style='width:300px'>Agenda do dia</p>"
    "<p><a id=site href='https://exemplo.com.br/agenda'>site da clínica</a></p>"
    "<p><a id=interno href='#topo'>voltar ao topo</a></p>"
    "<div id=fundo style='height:200px'></div></body>";

// Each case is checked twice: the action list built directly from the last request, then the popup
// the window really opened. This catches a correct list that is never shown, or a menu filled some
// other way.
TEST_F(VistaPrograma, MenuDeContextoSoComOQueCabeOndeSeClicou) {
    abrir_html(PAGINA_MENU);
    int pedidos = 0;
    // Qt emits this signal only when the widget's menu policy is CustomContextMenu, so the waits
    // below also depend on preparar_vista having set that.
    QObject::connect(vista.get(), &QWidget::customContextMenuRequested, [&] { ++pedidos; });

    struct Caso {
        const char* nome;
        const char* seletor;
        const char* preparo;  // script run before the right click
        QStringList esperado;
    };
    // The cases share one page and run in order. The first click leaves the field focused, so the
    // second blurs it before selecting the paragraph; the later ones clear that selection, or
    // "Copiar" would still apply.
    const std::vector<Caso> casos = {
        {"campo",
         "#campo",
         "",
         {"Desfazer", "Refazer", "Recortar", "Copiar", "Colar", "Selecionar tudo"}},
        {"texto selecionado",
         "#texto",
         "document.activeElement.blur(); getSelection().selectAllChildren("
         "document.getElementById('texto'))",
         {"Copiar"}},
        {"link", "#site", "getSelection().removeAllRanges()", {"Copiar endereço do link"}},
        {"link para a própria página", "#interno", "getSelection().removeAllRanges()", {}},
        {"fundo", "#fundo", "getSelection().removeAllRanges()", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        js(c.preparo);
        const QPoint ponto = centro(c.seletor);
        const int antes = pedidos;
        // The click goes to the focus proxy, the child widget that takes the page's input; the
        // view itself would not pass it on. The request arrives later, after the engine has
        // examined the spot, so the count is taken before clicking.
        QTest::mouseClick(vista->focusProxy(), Qt::RightButton, {}, ponto);
        ASSERT_TRUE(teste::processar_ate([&] { return pedidos > antes; }, 10000));

        // Passed as the actions' owner and gone at the end of each round; only copied texts are
        // kept from them.
        QObject dono;
        QStringList textos;
        for (QAction* a :
             acoes_menu_contexto(*vista->lastContextMenuRequest(), pagina.get(), &dono))
            if (!a->isSeparator()) textos << a->text();
        EXPECT_EQ(textos, c.esperado);

        // The window shows the same entries, and no menu where there are none.
        QStringList mostrados;
        // With no popup the cast yields null and mostrados stays empty, which is what the last two
        // cases expect. An open menu is closed so that the next right click reaches the page.
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) mostrados << a->text();
            menu->close();
        }
        EXPECT_EQ(mostrados, c.esperado);
    }
}

TEST_F(VistaPrograma, MenuDeContextoAgeNaPagina) {
    abrir_html(PAGINA_MENU);
    int pedidos = 0;
    QObject::connect(vista.get(), &QWidget::customContextMenuRequested, [&] { ++pedidos; });
    // Returns an action belonging to the popup, which is left open: the pointer is good only while
    // that menu exists, so the caller triggers it first and closes the menu afterwards.
    auto acao = [&](const QString& seletor, const QString& texto) -> QAction* {
        const int antes = pedidos;
        QTest::mouseClick(vista->focusProxy(), Qt::RightButton, {}, centro(seletor));
        EXPECT_TRUE(teste::processar_ate([&] { return pedidos > antes; }, 10000));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == texto) return a;
        return nullptr;
    };

    // Triggers the action `nome` of the menu opened on `seletor`; false when there is none.
    auto acionar = [&](const char* seletor, const QString& nome) {
        QAction* a = acao(seletor, nome);
        if (!a) return false;
        // trigger() does nothing on a disabled action, so this check gives a clear failure instead
        // of a later timeout. Triggering from code does not close the popup, hence the explicit
        // close.
        EXPECT_TRUE(a->isEnabled()) << nome.toStdString();
        a->trigger();
        QApplication::activePopupWidget()->close();
        return true;
    };
    ASSERT_TRUE(acionar("#site", QString::fromUtf8("Copiar endereço do link")));
    // The engine fills the clipboard asynchronously, so the text is polled for rather than read
    // once.
    EXPECT_TRUE(teste::processar_ate(
        [] { return QApplication::clipboard()->text() == "https://exemplo.com.br/agenda"; }, 10000))
        << QApplication::clipboard()->text().toStdString();

    // Select the field's text from the menu, then cut it from the menu.
    ASSERT_TRUE(acionar("#campo", "Selecionar tudo"));
    // "Maria Souza" has 5 + 1 + 5 = 11 characters, so an end of 11 means the selection reaches the
    // last one. Waiting here matters because cutting acts on the current selection.
    ASSERT_TRUE(teste::processar_ate(
        [&] { return js("document.getElementById('campo').selectionEnd").toInt() == 11; }, 10000));
    ASSERT_TRUE(acionar("#campo", "Recortar"));
    EXPECT_TRUE(teste::processar_ate(
        [&] { return js("document.getElementById('campo').value").toString().isEmpty(); }, 10000));
    // The clipboard held the link's address until now, so finding the name there shows that the
    // cut copied it and did not merely delete it.
    EXPECT_TRUE(teste::processar_ate(
        [] { return QApplication::clipboard()->text() == "Maria Souza"; }, 10000));
}

// What a dialog of the page's showed, and which answer it was given.
struct Visto {
    QString titulo, texto;
    QStringList botoes;
    // Starts false so that a dialog that was never seen fails the test. formato likewise keeps
    // AutoText unless a message box sets it.
    bool sobre_a_janela = false;
    Qt::TextFormat formato = Qt::AutoText;
};

// The page's dialogs are over the window, which takes no input meanwhile, but they are not
// modal: the window's close button must keep working.
Visto ver_e_responder(QWidget* w, QWidget* janela, bool aceitar, const QString& digitar = {}) {
    // Everything is read before the answer is given, since answering closes the dialog.
    Visto v;
    v.titulo = w->windowTitle();
    v.sobre_a_janela = w->parentWidget() == janela && !w->isModal();
    // Hidden buttons are skipped and the mnemonic mark is dropped, so "&Cancelar" becomes
    // "Cancelar". Sorting makes the comparison independent of the platform's button order.
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->isVisible()) v.botoes << b->text().remove('&');
    v.botoes.sort();
    if (auto* caixa = qobject_cast<QMessageBox*>(w)) {
        v.texto = caixa->text();
        v.formato = caixa->textFormat();
        // button() returns null when the box lacks that button, so refusing an alert, which has
        // just OK, would click nothing and leave it open.
        QAbstractButton* b = caixa->button(aceitar ? QMessageBox::Ok : QMessageBox::Cancel);
        if (b) b->click();
    } else if (auto* pergunta = qobject_cast<QInputDialog*>(w)) {
        v.texto = pergunta->labelText();
        // Null and empty differ here: a null string leaves the page's suggested answer in place,
        // so accepting gives "Ana", while an empty but non-null one would clear it.
        if (!digitar.isNull()) pergunta->setTextValue(digitar);
        if (aceitar)
            pergunta->accept();
        else
            pergunta->reject();
    }
    return v;
}

TEST_F(VistaPrograma, DialogosDaPaginaSaoDoProgramaEmPortugues) {
    abrir_html("<p>Agenda</p>");
    struct Caso {
        const char* script;
        bool aceitar;
        QString digitar;
        QVariant esperado;
        QString texto;
        QStringList botoes;
    };
    const QStringList ok_cancelar = {"Cancelar", "OK"};
    // The alert script ends in 'fim', whose arrival shows that the script went on after the dialog
    // closed. A cancelled prompt gives null in JavaScript, expected here as an invalid QVariant.
    const std::vector<Caso> casos = {
        {"confirm('Excluir o paciente?')", true, {}, true, "Excluir o paciente?", ok_cancelar},
        {"confirm('Excluir o paciente?')", false, {}, false, "Excluir o paciente?", ok_cancelar},
        {"alert('<b>Salvo</b>'); 'fim'", true, {}, "fim", "<b>Salvo</b>", {"OK"}},
        {"prompt('Nome do paciente', 'Ana')", true, {}, "Ana", "Nome do paciente", ok_cancelar},
        {"prompt('Nome do paciente', 'Ana')", true, "Bia", "Bia", "Nome do paciente", ok_cancelar},
        {"prompt('Nome do paciente', 'Ana')",
         false,
         {},
         QVariant(),
         "Nome do paciente",
         ok_cancelar},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.script);
        Visto visto;
        QVariant resultado;
        bool pronto = false;
        // js() is not used because the script stays blocked until its dialog is answered, and the
        // answering starts just below. The wait ends when the script's result arrives, not when
        // the dialog closes.
        pagina->runJavaScript(c.script, [&](const QVariant& r) {
            resultado = r;
            pronto = true;
        });
        responder_dialogos(
            [&](QWidget* w) { visto = ver_e_responder(w, vista.get(), c.aceitar, c.digitar); },
            [&] { return pronto; });
        EXPECT_EQ(resultado, c.esperado);
        EXPECT_EQ(visto.titulo, QString::fromUtf8(APP_NOME));
        EXPECT_EQ(visto.texto, c.texto);
        EXPECT_EQ(visto.botoes, c.botoes);
        EXPECT_TRUE(visto.sobre_a_janela);
        // text() returns the raw string whatever the format, so this check is what shows that
        // "<b>Salvo</b>" appears literally and not in bold. Prompts are left out because an input
        // dialog never sets formato.
        if (qstrncmp(c.script, "prompt", 6) != 0) {
            EXPECT_EQ(visto.formato, Qt::PlainText);
        }
    }
}

TEST_F(VistaPrograma, PerguntaAoSairDaPaginaEmPortugues) {
    abrir_html(
        "<input id=campo><script>var ficou = 1;"
        "onbeforeunload = e => { e.preventDefault(); e.returnValue = ''; };</script>");
    // The engine asks only once the user has interacted with the page.
    QTest::mouseClick(vista->focusProxy(), Qt::LeftButton, {}, centro("#campo"));
    QTest::keyClicks(vista->focusProxy(), "x");
    // Keystrokes reach the page asynchronously; reloading before the "x" arrives could leave
    // nothing to ask about or to keep.
    ASSERT_TRUE(teste::processar_ate(
        [&] { return js("document.getElementById('campo').value").toString() == "x"; }, 10000));

    Visto visto;
    bool perguntou = false;
    vista->reload();
    // The wait ends on the answer, not on a load, because a cancelled reload loads nothing.
    responder_dialogos(
        [&](QWidget* w) {
            visto = ver_e_responder(w, vista.get(), false);
            perguntou = true;
        },
        [&] { return perguntou; });
    EXPECT_EQ(visto.titulo, QString::fromUtf8(APP_NOME));
    EXPECT_EQ(visto.texto, QString::fromUtf8(PERGUNTA_SAIR_DA_PAGINA));
    EXPECT_EQ(visto.botoes, QStringList({"Cancelar", "OK"}));
    // Cancelled: the page stays, with what was typed.
    QTest::qWait(300);
    // A reload would have rebuilt the page with an empty field, so the "x" still being there shows
    // that it did not happen.
    EXPECT_EQ(js("document.getElementById('campo').value").toString(), "x");
}

// The "-" sends the text to standard output. If the tool is missing, fails or takes too long, the
// marker returned contains none of the expected phrases, so the caller's checks fail and print it.
QString texto_do_pdf(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {pdf, "-"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return "<pdftotext falhou>";
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One paragraph exists only on screen and one only on paper, so the extracted text tells which set
// of styles was used.
const QByteArray PAGINA_IMPRESSAO =
    "<style>@media print { .tela { display: none } } @media screen { .papel { display: none } }"
    "</style><p class=tela>Somente na tela</p><h1>Agenda do dia</h1>"
    "<p>Maria Souza às 14h</p><p class=papel>Recibo impresso</p>";

TEST_F(VistaPrograma, WindowPrintImprimeAPaginaComoSeusEstilosDeImpressao) {
    const QString pdf = QDir(pasta.path()).filePath("agenda.pdf");
    int escolhas = 0;
    // Stands in for the print dialog: it points the printer at a PDF file and returns true to let
    // printing go ahead. The counter shows that one window.print() asks once.
    abrir_html(PAGINA_IMPRESSAO, [&](QPrinter& impressora, QWebEngineView&) {
        ++escolhas;
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(pdf);
        return true;
    });
    bool terminou = false, sucesso = false;
    // Output in PDF format reports its end through this signal. It is connected before the script
    // runs so that the end cannot be missed.
    QObject::connect(vista.get(), &QWebEngineView::pdfPrintingFinished,
                     [&](const QString&, bool ok) {
                         terminou = true;
                         sucesso = ok;
                     });
    // The page's script goes on at once: printing does not hold the page.
    EXPECT_EQ(js("window.print(); 'seguiu'").toString(), "seguiu");
    // The file is read only after this signal, since before it the PDF may be incomplete.
    ASSERT_TRUE(teste::processar_ate([&] { return terminou; }, 60000));
    EXPECT_TRUE(sucesso);
    EXPECT_EQ(escolhas, 1);
    const QString texto = texto_do_pdf(pdf);
    EXPECT_TRUE(texto.contains("Agenda do dia")) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QString::fromUtf8("Maria Souza às 14h"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains("Recibo impresso")) << texto.toStdString();
    EXPECT_FALSE(texto.contains("Somente na tela")) << texto.toStdString();
}

TEST_F(VistaPrograma, DialogoDeImpressaoSobreAJanelaEmPortuguesECanceladoNaoImprime) {
    abrir_html(PAGINA_IMPRESSAO);
    bool terminou = false;
    // Both ending signals are watched, so a job started by either route after the cancel is
    // noticed.
    QObject::connect(vista.get(), &QWebEngineView::printFinished, [&] { terminou = true; });
    QObject::connect(vista.get(), &QWebEngineView::pdfPrintingFinished, [&] { terminou = true; });
    QString titulo;
    bool sobre_a_janela = false, viu = false;
    QStringList botoes;
    // Not waited for: the dialog opens inside the loop that answers it.
    pagina->runJavaScript("window.print()");
    responder_dialogos(
        [&](QWidget* w) {
            auto* d = qobject_cast<QPrintDialog*>(w);
            // A failed ASSERT_ leaves only this lambda, with viu still false, so the wait below
            // then runs to its limit and fails too.
            ASSERT_TRUE(d);
            titulo = d->windowTitle();
            // Unlike the page's own dialogs, which must not be modal, the print dialog is expected
            // to be.
            sobre_a_janela = d->parentWidget() == vista.get() && d->isModal();
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->isVisible()) botoes << b->text().remove('&');
            d->reject();
            viu = true;
        },
        [&] { return viu; });
    EXPECT_EQ(titulo, "Imprimir");
    EXPECT_TRUE(sobre_a_janela);
    EXPECT_TRUE(botoes.contains("Cancelar")) << botoes.join(',').toStdString();
    EXPECT_TRUE(botoes.contains("Imprimir")) << botoes.join(',').toStdString();
    // Nothing signals that printing did not happen, so a fixed pause gives a wrongly started job
    // time to report itself.
    QTest::qWait(1000);
    EXPECT_FALSE(terminou);

    // The page may ask again after a cancel.
    viu = false;
    pagina->runJavaScript("window.print()");
    // A new call begins with no dialog marked as answered, so this one is handled even if it is
    // the same object as before. If the cancel had left printing blocked, no dialog would open and
    // the wait would fail.
    responder_dialogos(
        [&](QWidget* w) {
            static_cast<QDialog*>(w)->reject();
            viu = true;
        },
        [&] { return viu; });
}

}  // namespace
}  // namespace torvelina
