// The bridge with the real web engine: a page in a temporary folder calls the operations through
// the injected `torvelina` object. Runs under a display (xvfb-run) with its own QApplication.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <atomic>
#include <csignal>
#include <memory>
#include <utility>

#include <sys/stat.h>

#include "apoio_web.h"
#include "bridge/api.h"
#include "bridge/pagina_sistema.h"
#include "bridge/transporte.h"
#include "core/encerramento.h"
#include "janela_roteirizada.h"
#include "pastas_temporarias.h"
#include "valores_qt_legiveis.h"

using namespace torvelina;

namespace {

const QByteArray PAGINA = R"HTML(<!doctype html>
<meta charset="utf-8"><title>Sistema</title>
<script>
  // A call made while the page is still being read, before the channel is up.
  window.cedo = torvelina.versao().then(function (v) { window.versao_cedo = v; });
  window.mensagens = [];
  window.addEventListener("message", function (e) { window.mensagens.push(e.data); });
</script>
<p><a id="web" href="https://exemplo.invalid/ajuda">ajuda</a></p>
<p><a id="correio" href="mailto:suporte@exemplo.invalid">correio</a></p>
<p><a id="outro" href="outro.html">outro</a></p>
<p><a id="arquivo" href="file:///etc/hostname">arquivo</a></p>
)HTML";

// A frame inside the page that tries the channel's transport directly, as foreign content might.
const QByteArray QUADRO = R"HTML(<!doctype html><script>
  var t = window.qt && window.qt.webChannelTransport;
  if (!t) { parent.postMessage({ transporte: false }, "*"); }
  else {
    t.onmessage = function (m) {
      var d = JSON.parse(m.data);
      if (d.id === 1) {
        var api = d.data.api;
        var chamar = api.methods.find(function (x) { return x[0] === "chamar"; })[1];
        var resposta = api.signals.find(function (x) { return x[0] === "resposta"; })[1];
        t.send(JSON.stringify({ type: 7, object: "api", signal: resposta }));
        t.send(JSON.stringify({ type: 6, object: "api", method: chamar,
                                args: ["adivinhado", 9001, "versao", []], id: 2 }));
      } else if (d.type === 1 && d.args && d.args[0] === 9001) {
        parent.postMessage({ transporte: true, ok: d.args[1], valor: d.args[2] }, "*");
      }
    };
    t.send(JSON.stringify({ type: 3, id: 1 }));
  }
</script>)HTML";

class PonteWeb : public PaginaComPonte {
  protected:
    void SetUp() override {
        PaginaComPonte::SetUp();
        escrever(pasta_app("vandrelia-gestao.html"), PAGINA);
        escrever(pasta_app("outro.html"), "<!doctype html><title>Outro</title>");
    }

    // The system's page as the window sets it up.
    void abrir_sistema(const QByteArray& html = PAGINA) {
        escrever(pasta_app("vandrelia-gestao.html"), html);
        pagina = criar_pagina_sistema(perfil.get(), endereco);
        ligar_ponte(*pagina, *api, endereco);
        vista->setPage(pagina);
        carregar(endereco);
    }

    // Starts `promessa` in the page under `nome`; its outcome is read by `desfecho`.
    void iniciar(const QString& nome, const QString& promessa) {
        js("(window.r = window.r || {}, window.r['" + nome + "'] = null, (" + promessa +
           ").then(function (v) { window.r['" + nome +
           "'] = { ok: true, valor: v === undefined ? "
           "'undefined' : v }; }, function (e) { window.r['" +
           nome + "'] = { ok: false, erro: e instanceof Error, mensagem: e && e.message }; }), 0)");
    }

    QJsonObject desfecho(const QString& nome) {
        QJsonValue v;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                v = js("window.r['" + nome + "']");
                return v.isObject();
            },
            20000))
            << nome.toStdString();
        return v.toObject();
    }

    QJsonObject chamar(const QString& promessa) {
        static int n = 0;
        const QString nome = QString("c%1").arg(++n);
        iniciar(nome, promessa);
        return desfecho(nome);
    }

    // A long content left between its pieces: the page's own slice fails at the third piece, so
    // two pieces wait for a call never sent.
    void deixar_envio_inacabado() {
        EXPECT_EQ(
            chamar(QString("(function () { var original = String.prototype.slice, n = 0;"
                           "  String.prototype.slice = function () {"
                           "    if (this.length > %1 && ++n === 3) throw new Error('parou');"
                           "    return original.apply(this, arguments); };"
                           "  return torvelina.salvar_arquivo('x.bin', 'A'.repeat(4 * %1)); })()")
                       .arg(Api::PEDACO)),
            (QJsonObject{{"ok", false}, {"erro", true}, {"mensagem", "parou"}}));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return api->bytes_em_espera() >= 2 * Api::PEDACO; }, 20000));
    }
};

QJsonObject ok(const QJsonValue& valor) {
    return {{"ok", true}, {"valor", valor}};
}
QJsonObject erro(const QString& mensagem) {
    return {{"ok", false}, {"erro", true}, {"mensagem", mensagem}};
}

}  // namespace

TEST_F(PonteWeb, CadaOperacaoPelaPonte) {
    abrir_sistema();
    // The page sees `torvelina`; Qt's client is out of its reach, and the transport the engine
    // needs is hidden and cannot be taken over.
    EXPECT_EQ(js("typeof QWebChannel + ' ' + Object.keys(window).includes('qt') + ' ' + "
                 "Object.keys(torvelina).join()"),
              "undefined false salvar_arquivo,escolher_planilhas,ler_planilha,chamar_atencao,"
              "abrir_link,versao");
    js("(function () { try { qt.webChannelTransport.onmessage = null; } catch (e) {}"
       "try { qt.webChannelTransport = null; } catch (e) {}"
       "try { window.qt = null; } catch (e) {} })()");
    // The call made before the channel was ready got its answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return js("window.versao_cedo").isObject(); }, 20000));
    EXPECT_EQ(js("window.versao_cedo"), (QJsonObject{{"app", "1.4.2"}, {"programa", "1.4.2"}}));

    escrever(temporarias.raiz.filePath("a.csv"), "x;y\n");
    escrever(temporarias.raiz.filePath("b.csv"), "");
    roteiro.resposta_abrir = {temporarias.raiz.filePath("a.csv"),
                              temporarias.raiz.filePath("b.csv")};
    EXPECT_EQ(chamar("torvelina.escolher_planilhas()"),
              ok(QJsonArray{QJsonObject{{"nome", "a.csv"}, {"tamanho", 4}},
                            QJsonObject{{"nome", "b.csv"}, {"tamanho", 0}}}));
    EXPECT_EQ(chamar("torvelina.ler_planilha(0)"), ok("eDt5Cg=="));
    EXPECT_EQ(chamar("torvelina.ler_planilha('-1')"), ok(""));
    EXPECT_EQ(chamar("torvelina.ler_planilha(2)"),
              erro("não há planilha na posição 2: 2 arquivo(s) escolhido(s)"));

    roteiro.resposta_salvar = {temporarias.raiz.filePath("salvo.json")};
    EXPECT_EQ(chamar("torvelina.salvar_arquivo('salvo.json', 'eyJhIjoxfQ==')"),
              ok(temporarias.raiz.filePath("salvo.json")));
    QFile salvo(temporarias.raiz.filePath("salvo.json"));
    ASSERT_TRUE(salvo.open(QIODevice::ReadOnly));
    EXPECT_EQ(salvo.readAll(), "{\"a\":1}");
    EXPECT_EQ(chamar("torvelina.salvar_arquivo('salvo.json', 'eyJhIjoxfQ=')"),
              erro("o conteúdo em base64 tem enchimento incorreto"));

    EXPECT_EQ(chamar("torvelina.chamar_atencao()"), ok(QJsonValue::Null));
    EXPECT_EQ(roteiro.eventos, QStringList({"atencao", "normal"}));

    EXPECT_EQ(chamar("torvelina.abrir_link('mailto:suporte@exemplo.invalid')"),
              ok(QJsonValue::Null));
    EXPECT_EQ(chamar("torvelina.abrir_link('https://exemplo.invalid/a?b=1')"),
              ok(QJsonValue::Null));
    for (const char* ignorado : {"javascript:alert(1)", "HTTPS://EXEMPLO.INVALID",
                                 "file:///etc/passwd", " https://exemplo.invalid"})
        EXPECT_EQ(chamar(QString("torvelina.abrir_link('%1')").arg(ignorado)),
                  ok(QJsonValue::Null));
    EXPECT_EQ(chamar("torvelina.abrir_link(42)"), ok(QJsonValue::Null));
    EXPECT_EQ(abertos.urls, QList<QUrl>({QUrl("mailto:suporte@exemplo.invalid"),
                                         QUrl("https://exemplo.invalid/a?b=1")}));
}

// Only what a web or mail address may carry reaches the system's handler.
TEST_F(PonteWeb, AbrirLinkSoEntregaEnderecosLimpos) {
    abrir_sistema();
    struct Caso {
        QString pedido;
        QString aberto;  // empty: nothing opens
    };
    const std::vector<Caso> casos = {
        {"mailto:suporte@exemplo.invalid?attach=/etc/passwd&subject=Consulta&"
         "attachment=file:///etc/shadow&body=Ol%C3%A1%20Maria&cc=a@exemplo.invalid&"
         "bcc=b@exemplo.invalid#x",
         "mailto:suporte@exemplo.invalid?subject=Consulta&body=Ol%C3%A1 Maria&"
         "cc=a@exemplo.invalid&bcc=b@exemplo.invalid"},
        {"mailto:a@exemplo.invalid,b@exemplo.invalid?Subject=Oi&Attach=x",
         "mailto:a@exemplo.invalid,b@exemplo.invalid?Subject=Oi"},
        {"https:///exemplo.invalid/sem-servidor", ""},
        {"http://", ""},
        {"https://exemplo.invalid/" + QString(Api::MAXIMO_ENDERECO, 'a'), ""},
        {"https://exemplo.invalid/agenda?dia=2026-12-16",
         "https://exemplo.invalid/agenda?dia=2026-12-16"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pedido.left(80).toStdString());
        abertos.urls.clear();
        EXPECT_EQ(chamar(QString("torvelina.abrir_link('%1')").arg(c.pedido)),
                  ok(QJsonValue::Null));
        if (c.aberto.isEmpty()) {
            EXPECT_TRUE(abertos.urls.isEmpty()) << abertos.urls.value(0).toString().toStdString();
        } else {
            ASSERT_EQ(abertos.urls.size(), 1);
            EXPECT_EQ(abertos.urls[0], QUrl(c.aberto));
        }
    }
}

// The spreadsheets chosen belong to the document that chose them: a reload forgets them.
TEST_F(PonteWeb, RecarregarEsqueceAsPlanilhasEscolhidas) {
    abrir_sistema();
    escrever(temporarias.raiz.filePath("a.csv"), "x;y\n");
    roteiro.resposta_abrir = {temporarias.raiz.filePath("a.csv")};
    EXPECT_EQ(chamar("torvelina.escolher_planilhas()")["ok"], true);
    EXPECT_EQ(chamar("torvelina.ler_planilha(0)"), ok("eDt5Cg=="));
    carregar(endereco);
    EXPECT_EQ(chamar("torvelina.ler_planilha(0)"),
              erro("não há planilha na posição 0: 0 arquivo(s) escolhido(s)"));
}

TEST_F(PonteWeb, ArgumentosRuinsSaoRecusadosComDescricao) {
    abrir_sistema();
    roteiro.resposta_salvar = {temporarias.raiz.filePath("x.bin")};
    const std::pair<const char*, const char*> casos[] = {
        {"torvelina.salvar_arquivo()", "o nome sugerido deve ser um texto"},
        {"torvelina.salvar_arquivo(null, 'YQ==')", "o nome sugerido deve ser um texto"},
        {"torvelina.salvar_arquivo({}, 'YQ==')", "o nome sugerido deve ser um texto"},
        {"torvelina.salvar_arquivo('x.bin', 5)", "o conteúdo em base64 deve ser um texto"},
        {"torvelina.salvar_arquivo('x.bin', 'YWJj\u00e9')",
         "o conteúdo em base64 tem um caractere fora do ASCII"},
        {"torvelina.salvar_arquivo('x.bin', 'A'.repeat(5000001))",
         "o conteúdo em base64 tem comprimento inválido (um caractere a mais que um múltiplo de "
         "4)"},
        {"torvelina.ler_planilha(true)",
         "a posição da planilha deve ser um número inteiro, e veio true"},
        {"torvelina.ler_planilha(NaN)",
         "a posição da planilha deve ser um número inteiro, e veio null"},
        {"torvelina.ler_planilha()",
         "a posição da planilha deve ser um número inteiro, e veio null"},
        {"torvelina.ler_planilha('1.0')",
         "a posição da planilha deve ser um número inteiro, e veio o texto \"1.0\""},
        {"torvelina.ler_planilha(1e300)",
         "a posição da planilha 1e+300 está fora de qualquer lista"},
        {"torvelina.ler_planilha([0])",
         "a posição da planilha deve ser um número inteiro, e veio [0]"},
        {"torvelina.ler_planilha(0)", "não há planilha na posição 0: 0 arquivo(s) escolhido(s)"},
    };
    for (const auto& [chamada, mensagem] : casos) {
        SCOPED_TRACE(chamada);
        EXPECT_EQ(chamar(chamada), erro(QString::fromUtf8(mensagem)));
    }
    // A value the channel cannot carry is refused in the page itself.
    EXPECT_FALSE(chamar("torvelina.ler_planilha(10n)")["ok"].toBool());
    EXPECT_FALSE(QFile::exists(temporarias.raiz.filePath("x.bin")));
}

TEST_F(PonteWeb, ArquivosGrandesIdaEVolta) {
    abrir_sistema();
    // Larger than one piece of the channel: read into the page, saved back, byte for byte.
    QByteArray dados(3 * Api::PEDACO + 12345, Qt::Uninitialized);
    for (qsizetype i = 0; i < dados.size(); ++i) dados[i] = char(i * 7919 % 251);
    escrever(temporarias.raiz.filePath("grande.xlsx"), dados);
    roteiro.resposta_abrir = {temporarias.raiz.filePath("grande.xlsx")};
    roteiro.resposta_salvar = {temporarias.raiz.filePath("copia.xlsx")};
    EXPECT_EQ(chamar("torvelina.escolher_planilhas().then(function () {"
                     "  return torvelina.ler_planilha(0); }).then(function (s) {"
                     "  window.lido = s; return torvelina.salvar_arquivo('copia.xlsx', s); })"),
              ok(temporarias.raiz.filePath("copia.xlsx")));
    EXPECT_EQ(js("window.lido.length").toInteger(), dados.toBase64().size());
    QFile copia(temporarias.raiz.filePath("copia.xlsx"));
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copia.readAll() == dados);
    copia.close();

    // A bad long content fails whole, wherever the fault lies, and writes nothing.
    roteiro.resposta_salvar = {temporarias.raiz.filePath("ruim.xlsx")};
    EXPECT_EQ(chamar("torvelina.salvar_arquivo('ruim.xlsx', window.lido + '\u00e9')"),
              erro("o conteúdo em base64 tem um caractere fora do ASCII"));
    EXPECT_EQ(chamar("torvelina.salvar_arquivo('ruim.xlsx', window.lido.slice(0, -1))"),
              erro("o conteúdo em base64 tem enchimento incorreto"));
    EXPECT_FALSE(QFile::exists(temporarias.raiz.filePath("ruim.xlsx")));
}

TEST_F(PonteWeb, RecarregarAPaginaLiberaUmEnvioInacabado) {
    // A page that calls nothing when it loads: only the reload itself frees the pieces.
    abrir_sistema("<!doctype html><meta charset=\"utf-8\"><title>Sistema</title>");
    ASSERT_NO_FATAL_FAILURE(deixar_envio_inacabado());

    carregar(endereco);
    EXPECT_EQ(api->bytes_em_espera(), 0);
    // The new document's long contents go through whole.
    roteiro.resposta_salvar = {temporarias.raiz.filePath("y.bin")};
    EXPECT_EQ(
        chamar(QString("torvelina.salvar_arquivo('y.bin', 'YWJj'.repeat(%1))").arg(Api::PEDACO)),
        ok(temporarias.raiz.filePath("y.bin")));
    QFile salvo(temporarias.raiz.filePath("y.bin"));
    ASSERT_TRUE(salvo.open(QIODevice::ReadOnly));
    EXPECT_TRUE(salvo.readAll() == QByteArray("abc").repeated(Api::PEDACO));
    EXPECT_FALSE(QFile::exists(temporarias.raiz.filePath("x.bin")));
}

// The page's renderer killed (SIGKILL, as the system does when memory runs out) while a save
// dialog is open for one call and a long content waits between its pieces and its call: the
// pieces go at once, the dialog finishes and its file is written, and the page loaded again has
// a bridge that works.
TEST_F(PonteWeb, RenderizadorMortoLiberaOEnvioEDeixaODialogoTerminar) {
    std::atomic<int> dialogos = 0;
    std::atomic<bool> morto = false;
    Janela janela = roteiro.janela();
    janela.dialogo_salvar = [&](const QString& nome) {
        if (dialogos++ == 0)
            while (!morto) QThread::msleep(10);
        return temporarias.raiz.filePath(nome);
    };
    api = std::make_unique<Api>(janela);
    abrir_sistema("<!doctype html><meta charset=\"utf-8\"><title>Sistema</title>");
    iniciar("salvar", "torvelina.salvar_arquivo('aberto.bin', 'YWJj')");
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogos == 1; }, 20000));
    ASSERT_NO_FATAL_FAILURE(deixar_envio_inacabado());

    bool terminou = false;
    QObject::connect(pagina, &QWebEnginePage::renderProcessTerminated, [&] { terminou = true; });
    ASSERT_EQ(::kill(pid_t(pagina->renderProcessPid()), SIGKILL), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminou; }, 20000));
    EXPECT_EQ(api->bytes_em_espera(), 0);

    morto = true;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return teste::ler(temporarias.raiz.filePath("aberto.bin")) == "abc"; }, 20000));
    carregar(endereco);
    EXPECT_EQ(
        chamar(QString("torvelina.salvar_arquivo('y.bin', 'YWJj'.repeat(%1))").arg(Api::PEDACO)),
        ok(temporarias.raiz.filePath("y.bin")));
    EXPECT_EQ(teste::ler(temporarias.raiz.filePath("y.bin")),
              QByteArray("abc").repeated(Api::PEDACO));
    EXPECT_FALSE(QFile::exists(temporarias.raiz.filePath("x.bin")));
}

TEST_F(PonteWeb, ChamadaDemoradaNaoSeguraAsOutras) {
    abrir_sistema();
    iniciar("atencao", "torvelina.chamar_atencao()");
    // versao answers while chamar_atencao still waits its 1.5 s.
    EXPECT_EQ(
        chamar("torvelina.versao().then(function (v) { return [v.programa, window.r.atencao]; })"),
        ok(QJsonArray{"1.4.2", QJsonValue::Null}));
    EXPECT_EQ(desfecho("atencao"), ok(QJsonValue::Null));
}

TEST_F(PonteWeb, FecharNaoEsperaAsChamadasEmCurso) {
    abrir_sistema();
    iniciar("atencao", "torvelina.chamar_atencao()");
    ASSERT_TRUE(QTest::qWaitFor([&] { return roteiro.eventos.contains("atencao"); }, 20000));
    // The window goes first, then the Api: its destructor ends the 1.5 s wait at once.
    vista.reset();
    delete pagina;
    pagina = nullptr;
    api.reset();
    EXPECT_EQ(roteiro.eventos, QStringList({"atencao"}));
}

TEST_F(PonteWeb, QuadroDentroDaPaginaNaoUsaAPonte) {
    // Written inside the page: a file the page would load beside it is another local file, which
    // the page may not load.
    abrir_sistema(PAGINA + "<iframe srcdoc=\"" + QByteArray(QUADRO).replace('"', "&quot;") +
                  "\"></iframe>");
    ASSERT_TRUE(QTest::qWaitFor([&] { return js("window.mensagens.length").toInt() > 0; }, 20000));
    const QJsonObject relato = js("window.mensagens[0]").toObject();
    if (relato["transporte"].toBool()) {
        EXPECT_FALSE(relato["ok"].toBool());
        EXPECT_TRUE(relato["valor"].toString().startsWith("chamada recusada"));
    }
}

TEST_F(PonteWeb, OutroDocumentoNaoUsaAPonte) {
    // An ordinary page (not the guarded one) shows another document with the bridge attached.
    pagina = new QWebEnginePage(perfil.get());
    ligar_ponte(*pagina, *api, endereco);
    vista->setPage(pagina);
    carregar(QUrl::fromLocalFile(pasta_app("outro.html")));
    EXPECT_EQ(chamar("torvelina.versao()"),
              erro("chamada recusada: só a página do sistema pode usar a ponte"));
}

TEST_F(PonteWeb, APaginaNaoSaiDoSeuEndereco) {
    vista->resize(800, 600);
    vista->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(vista.get()));
    abrir_sistema();
    QTest::qWait(500);  // the first frame is on screen
    // Sent out by the page's script alone, before any click.
    js("void window.open('https://exemplo.invalid/popup')");
    js("void window.open('outro.html')");
    js("void (location.href = 'https://exemplo.invalid/script')");
    QTest::qWait(500);
    // Clicked by the mouse, as the user would.
    for (const char* link : {"web", "correio", "outro", "arquivo"}) {
        const QJsonArray centro =
            js(QString("(function (r) { return [Math.round(r.x + r.width / 2), Math.round(r.y + "
                       "r.height / 2)]; })("
                       "document.getElementById('%1').getBoundingClientRect())")
                   .arg(link))
                .toArray();
        const QPoint ponto(centro[0].toInt(), centro[1].toInt());
        QWidget* alvo = vista->focusProxy();
        QTest::mouseMove(alvo, ponto);
        QTest::qWait(100);
        // The click, as the program's window reports it to the page.
        registrar_ativacao(*pagina);
        QTest::mousePress(alvo, Qt::LeftButton, {}, ponto);
        QTest::mouseRelease(alvo, Qt::LeftButton, {}, ponto, 50);
        QTest::qWait(300);
    }
    EXPECT_EQ(pagina->url(), endereco);
    EXPECT_EQ(js("document.title"), "Sistema");
    // Web and mail links clicked open outside; what the page's script sends out alone does not.
    EXPECT_EQ(abertos.urls, QList<QUrl>({QUrl("https://exemplo.invalid/ajuda"),
                                         QUrl("mailto:suporte@exemplo.invalid")}));

    // Downloads the page starts itself are no navigation: they still reach the engine.
    QStringList baixados;
    QObject::connect(perfil.get(), &QWebEngineProfile::downloadRequested,
                     [&](QWebEngineDownloadRequest* pedido) {
                         baixados << pedido->url().scheme();
                         pedido->cancel();
                     });
    js("(function () { var a = document.createElement('a');"
       " a.href = URL.createObjectURL(new Blob(['x'])); a.download = 'copia.json';"
       " document.body.appendChild(a); a.click(); })()");
    js("(function () { var a = document.createElement('a');"
       " a.href = 'data:text/plain,x'; a.download = 'modelo.txt';"
       " document.body.appendChild(a); a.click(); })()");
    ASSERT_TRUE(QTest::qWaitFor([&] { return baixados.size() == 2; }, 10000));
    EXPECT_EQ(baixados, QStringList({"blob", "data"}));
    EXPECT_EQ(pagina->url(), endereco);

    // The updater reloads the same address with a query; the bridge still answers.
    QUrl com_consulta = endereco;
    com_consulta.setQuery("t=1");
    carregar(com_consulta);
    EXPECT_EQ(pagina->url(), com_consulta);
    EXPECT_EQ(chamar("torvelina.versao()")["ok"], true);
}

// The engine binds a document's local storage only if the frame shows that document's origin by
// the time it takes the request; a page that reads its storage as it opens, in a frame that has
// shown nothing yet, lost that race on a busy computer and read an empty storage, writing nowhere.
// So the page's first document in a frame, at start and after its renderer ended, comes after a
// blank one of its own origin, which nothing watching the page's loads sees; a page put in place
// later loads straight away.
TEST_F(PonteWeb, APaginaAbreNumQuadroQueJaMostraASuaOrigem) {
    escrever(pasta_app("vandrelia-gestao.html"),
             "<!doctype html><title>Sistema</title><script>"
             "window.lido = localStorage.getItem('nota');"
             "localStorage.setItem('nota', String(Number(window.lido || 0) + 1));</script>");
    pagina = criar_pagina_sistema(perfil.get(), endereco);
    vista->setPage(pagina);
    // The loads whoever watches the page sees, in order, as each ends.
    QList<QUrl> vistos;
    QObject::connect(pagina, &QWebEnginePage::loadFinished,
                     [&](bool ok) { vistos << (ok ? pagina->url() : QUrl("falhou:")); });
    const QUrl em_branco = QUrl::fromLocalFile(pasta_app("torvelina-em-branco.html"));
    // The documents the frame showed, in order.
    const auto mostrados = [&] {
        QList<QUrl> urls;
        for (const QWebEngineHistoryItem& item : pagina->history()->items()) urls << item.url();
        return urls;
    };
    const auto abrir = [&](CargaPrograma carga) {
        vistos.clear();
        carregar_pelo_programa(*pagina, endereco, carga);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !vistos.isEmpty(); }, 20000));
        return vistos;
    };

    EXPECT_EQ(abrir(CargaPrograma::PaginaNova), QList<QUrl>({endereco}));
    EXPECT_EQ(mostrados(), QList<QUrl>({em_branco, endereco}));
    EXPECT_EQ(js("window.lido"), QJsonValue());
    EXPECT_EQ(abrir(CargaPrograma::PaginaNova), QList<QUrl>({endereco}));
    EXPECT_EQ(mostrados().count(em_branco), 1);
    EXPECT_EQ(js("window.lido"), "1");

    bool terminado = false;
    QObject::connect(pagina, &QWebEnginePage::renderProcessTerminated, [&] { terminado = true; });
    ASSERT_EQ(::kill(pid_t(pagina->renderProcessPid()), SIGKILL), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminado; }, 20000));
    EXPECT_EQ(abrir(CargaPrograma::MesmaPagina), QList<QUrl>({endereco}));
    EXPECT_EQ(mostrados().count(em_branco), 2);
    EXPECT_EQ(mostrados().constLast(), endereco);
    EXPECT_EQ(js("window.lido"), "2");
}

// The blank document's name is the program's: a link found under it is not followed, which would
// empty the file elsewhere it points at, and a pipe is not opened, which would wait for ever.
TEST_F(PonteWeb, ODocumentoEmBrancoNaoSegueUmaLigacaoNemAbreUmCano) {
    const QString alheio = temporarias.raiz.filePath("alheio.txt");
    escrever(alheio, "de outro programa");
    ASSERT_TRUE(QFile::link(alheio, pasta_app("torvelina-em-branco.html")));
    const QByteArray cano = QFile::encodeName(pasta_app("cano/torvelina-em-branco.html"));
    ASSERT_TRUE(QDir().mkpath(pasta_app("cano")));
    ASSERT_EQ(::mkfifo(cano.constData(), 0600), 0);
    pagina = criar_pagina_sistema(perfil.get(), endereco);
    vista->setPage(pagina);
    bool aberta = false;
    QObject::connect(pagina, &QWebEnginePage::loadFinished, [&](bool ok) { aberta = ok; });
    carregar_pelo_programa(*pagina, endereco, CargaPrograma::PaginaNova);
    ASSERT_TRUE(QTest::qWaitFor([&] { return aberta; }, 20000));
    EXPECT_EQ(pagina->url(), endereco);
    QFile lido(alheio);
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(lido.readAll(), "de outro programa");
    EXPECT_FALSE(QFileInfo(pasta_app("torvelina-em-branco.html")).isSymLink());

    const QUrl no_cano = QUrl::fromLocalFile(pasta_app("cano/vandrelia-gestao.html"));
    escrever(pasta_app("cano/vandrelia-gestao.html"), "<!doctype html><title>Cano</title>");
    QWebEnginePage* antiga = std::exchange(pagina, criar_pagina_sistema(perfil.get(), no_cano));
    vista->setPage(pagina);
    delete antiga;
    aberta = false;
    QObject::connect(pagina, &QWebEnginePage::loadFinished, [&](bool ok) { aberta = ok; });
    carregar_pelo_programa(*pagina, no_cano, CargaPrograma::PaginaNova);
    ASSERT_TRUE(QTest::qWaitFor([&] { return aberta; }, 20000));
    EXPECT_EQ(pagina->url(), no_cano);
}
