// The update check end to end against a real HTTPS server on loopback, with a scripted window
// and a fake signature check and process start (those are Windows' and a person's parts).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "arquivos_teste.h"
#include "core/encerramento.h"
#include "core/identidade.h"
#include "core/pastas.h"
#include "disco_pequeno.h"
#include "janela_roteirizada.h"
#include "pastas_temporarias.h"
#include "servidor/servidor_https.h"
#include "update/verificar.h"
#include "valores_qt_legiveis.h"
#include "versions/registro.h"

namespace torvelina {
namespace {

using teste::Resposta;
using teste::ServidorHttps;

// The prefix shared by the notices these tests expect; what follows it is the reason. The disk
// test also puts it unescaped at the front of a regular expression, so a character special to a
// pattern, added here, would change what that test accepts.
const QString AVISO_PREFIXO = "Não foi possível atualizar agora: ";
// Here the notice and the log carry the same words, unlike the refusals where the notice hides the
// detail. The marker test also spells this text out in its escaped form, so the two have to change
// together.
const QString SERVIDOR_DESATUALIZADO =
    "o servidor ainda está entregando a versão anterior. Feche e abra o programa daqui a alguns "
    "minutos";

using teste::escrever;
using teste::JanelaRoteirizada;
QByteArray ler(const QString& caminho) {
    return teste::ler_ou_ausente(caminho);
}

// Once the download has reported some progress, cancels it as the user would.
bool cancelar_durante_o_download(JanelaRoteirizada& janela) {
    // A thousand turns of 10 ms, so it gives up after about ten seconds. The false it then returns
    // is what makes the caller's assertion fail, instead of the test waiting on a download that
    // takes minutes.
    for (int i = 0; i < 1000; ++i) {
        {
            // The check runs on another thread and adds its progress reports to this list
            // meanwhile, so the list is read under the window's lock. The lock is still held while
            // cancelar is called.
            std::lock_guard t(janela.trava);
            // Each report is a pair of bytes received and total size. A report of zero bytes does
            // not count: the cancel has to fall on a download that has already brought something.
            if (!janela.progresso.empty() && janela.progresso.back().first > 0) {
                janela.cancelar();
                return true;
            }
        }
        // The sleep is outside the locked block, otherwise the check's thread would hardly get a
        // turn to add the report awaited here.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The notices shown through toast, decoded from their literals.
std::vector<QString> avisos_mostrados(JanelaRoteirizada& janela) {
    std::lock_guard t(janela.trava);
    std::vector<QString> saida;
    for (const QString& s : janela.scripts) {
        // Also a check in itself: a script of any other form fails the test that asked for the
        // notices, so callers need not look at the raw scripts.
        EXPECT_TRUE(s.startsWith("toast(") && s.endsWith(")")) << s.toStdString();
        for (QChar c : s) EXPECT_LT(c.unicode(), 0x80) << s.toStdString();
        // "toast(" takes 6 characters and ")" one more, hence the 7. For toast("oi"), 11
        // characters long, mid(6, 4) gives "oi" with its quotes, which is a JSON string; parsing
        // it undoes the escapes. A literal that is not valid JSON throws and fails the test.
        saida.push_back(QString::fromStdString(
            json::parse(s.mid(6, s.size() - 7).toStdString()).get<std::string>()));
    }
    return saida;
}

// Stands in for the signature check and the process start, and records what each was given. The
// function it hands out keeps a pointer to this object, so the object must stay in place and
// outlive each Instalador made from it.
struct InstaladorFalso {
    std::mutex m;
    QString recusa;  // when not empty, the signature check refuses with this reason
    std::vector<QString> verificados;
    // Read at the moment of verification, because a refused installer is deleted afterwards and
    // its bytes could no longer be compared.
    QByteArray conteudo_verificado;
    QString editor;
    std::vector<std::pair<QString, QStringList>> iniciados;

    Instalador instalador() {
        Instalador i;
        i.verificar_e_iniciar = [this](const QString& arquivo, const QString& ed,
                                       const QStringList& args) {
            // Called from the check's thread. The lock is also released when the refusal below is
            // thrown.
            std::lock_guard t(m);
            verificados.push_back(arquivo);
            conteudo_verificado = ler(arquivo);
            editor = ed;
            // The order matters: the file is already in verificados when the refusal is thrown,
            // but has not reached iniciados. A refused installer thus shows as verified and never
            // as started.
            if (!recusa.isEmpty()) throw InstaladorRecusado(recusa.toStdString());
            iniciados.emplace_back(arquivo, args);
        };
        return i;
    }
};

// One run of the check: its own folders, server, window and installer.
struct Cenario {
    // Members are destroyed in reverse order, so ambiente, whose installer function points into
    // instalador, goes before it, and the temporary folder goes last, after whatever used files in
    // it.
    QTemporaryDir temp;
    ServidorHttps servidor;
    JanelaRoteirizada janela;
    InstaladorFalso instalador;
    QString pagina;
    AmbienteAtualizacao ambiente;

    // Each page carries the text "Versão" followed by its number, which is the marker the update
    // looks for. They are static so that the signing key and the case tables can use them without
    // building a scenario.
    static inline const QByteArray PAGINA_ANTIGA =
        "<html><body>Versão 1.4.2<script>toast</script></body></html>";
    static inline const QByteArray PAGINA_NOVA = "<html><body>Nova Versão 1.5.0</body></html>";

    Cenario() {
        // Closing is a state shared by the whole process: without this reset, a test that asked
        // for it earlier would make the next check end before it began.
        reiniciar_encerramento();
        EXPECT_TRUE(temp.isValid());
        // Filled by position, so the order must follow the fields of AmbienteAtualizacao: manifest
        // address, initial wait, packaged or not, system, temporary folder, installer, page key.
        // The defaults mean no wait, the page's path and a build without a key; tests change
        // single fields afterwards.
        ambiente = {servidor.endereco("/versao.json"),
                    std::chrono::milliseconds(0),
                    false,
                    Sistema::Outro,
                    QString(),
                    instalador.instalador(),
                    QString()};
        // Must come after the assignment above, which would otherwise overwrite the temporary
        // folder set in here with an empty one.
        usar_pastas_em(temp.path());
    }

    // The data folder, the installed page at 1.4.2 and the installer's folder, all under `raiz`.
    void usar_pastas_em(const QString& raiz) {
        // The folders are fixed first because the page's path and the version record are then
        // taken from them. The disk test calls this a second time, to move a finished scenario
        // onto its small disk before the check runs.
        fixar_pastas(teste::pastas_em(raiz));
        pagina = caminho_pagina_instalada();
        escrever(pagina, PAGINA_ANTIGA);
        definir_versao_html("1.4.2");
        ambiente.pasta_temporaria = QDir(raiz).filePath("tmp");
        QDir().mkpath(ambiente.pasta_temporaria);
    }

    // The closing tests leave the shared closing request set; clearing it here keeps it from
    // reaching whatever test runs next.
    ~Cenario() { reiniciar_encerramento(); }

    void publicar(json manifesto) {
        servidor.rota("/versao.json", Resposta::texto(QByteArray::fromStdString(manifesto.dump())));
    }

    // Offers both the installer and the page, so the environment alone decides which path is
    // taken. The version has a "v" in front, while the question, the file name and the record are
    // expected with plain 1.5.0. The addresses belong to this scenario's own server, so a manifest
    // cannot be shared between scenarios.
    json manifesto_completo() {
        return {{"versao", "v1.5.0"},
                {"novidades", "Agenda mais rápida"},
                {"instalador", servidor.endereco("/instalador.exe").toStdString()},
                {"html", servidor.endereco("/pagina.html").toStdString()}};
    }

    // Runs the check on a thread of its own, as the program does.
    void verificar() {
        // Joined before returning, so tests that use this may read the window and the installer
        // without locks. An exception leaving the thread's function would end the whole process,
        // so the failure cases also require the check to handle its own errors.
        std::thread t([this] { verificar_atualizacoes_com(janela.janela(), ambiente); });
        t.join();
    }

    std::vector<QByteArray> caminhos_pedidos() {
        std::vector<QByteArray> saida;
        for (const auto& p : servidor.pedidos()) saida.push_back(p.caminho());
        return saida;
    }

    // For runs that end without an update: declined, failed, cancelled or closed. It expects the
    // record at 1.4.2, so a scenario that registers another version cannot use it. It looks for
    // ".novo" but not ".novo.parcial", which may stay behind when the program closes mid-download.
    void esperar_tudo_como_antes() {
        EXPECT_EQ(ler(pagina), PAGINA_ANTIGA);
        EXPECT_EQ(ler_info()["html"], "1.4.2");
        EXPECT_FALSE(QFile::exists(pagina + ".novo"));
        EXPECT_TRUE(janela.carregados.empty());
        EXPECT_EQ(janela.destruicoes, 0);
        EXPECT_TRUE(instalador.iniciados.empty());
        // A progress window shown was taken away again.
        EXPECT_EQ(janela.eventos.count("mostrar progresso"),
                  janela.eventos.count("fechar progresso"));
    }
};

// Each case must end in silence: no question, no notice, no load and no request beyond the
// manifest. Broken manifests belong here too, since the user has not been asked anything yet and
// so is told nothing.
TEST(Verificacao, SemNadaNovoNadaAcontece) {
    struct {
        const char* nome;
        QString registro;
        std::function<void(Cenario&)> publicar;
    } casos[] = {
        {"mesma versao com v", "1.4.2",
         [](Cenario& c) {
             json m = c.manifesto_completo();
             // Equals the registered 1.4.2 once the "v" is dropped; compared as plain text, the
             // two would differ and an update would be offered.
             m["versao"] = "v1.4.2";
             c.publicar(m);
         }},
        {"pagina ja atualizada", "1.5.0",
         [](Cenario& c) {
             // The page on disk still reads 1.4.2 while the record says 1.5.0. That nothing is
             // offered shows that the record decides, not the page's text.
             json m = c.manifesto_completo();
             m["versao"] = "1.5.0";
             c.publicar(m);
         }},
        {"manifesto ausente", "1.4.2", [](Cenario&) {}},
        {"manifesto que nao e json", "1.4.2",
         [](Cenario& c) { c.servidor.rota("/versao.json", Resposta::texto("<html>")); }},
        {"manifesto lista", "1.4.2",
         [](Cenario& c) { c.publicar(json::array({c.manifesto_completo()})); }},
        {"manifesto aninhado 100 mil niveis", "1.4.2",
         [](Cenario& c) {
             // The brackets balance, so this is valid JSON and its only oddities are the depth and
             // a version that is not text. Handling that recurses once per level could run out of
             // stack here, which would take the whole test program down.
             c.servidor.rota("/versao.json",
                             Resposta::texto("{\"versao\": " + QByteArray(100000, '[') +
                                             QByteArray(100000, ']') + "}"));
         }},
        {"html lista vazia", "1.4.2",
         [](Cenario& c) {
             // An empty list is not an address, and outside packaged Windows the page is the only
             // way to update, so nothing is left to offer.
             json m = c.manifesto_completo();
             m["html"] = json::array();
             c.publicar(m);
         }},
        {"novidades que nao sao texto", "1.4.2",
         [](Cenario& c) {
             // One optional field of the wrong type is enough to silence the whole manifest,
             // although its version and addresses are good.
             json m = c.manifesto_completo();
             m["novidades"] = {{"texto", "x"}};
             c.publicar(m);
         }},
        {"so instalador no mac", "1.4.2",
         [](Cenario& c) {
             json m = c.manifesto_completo();
             m.erase("html");
             c.publicar(m);
             // Packaged, but not Windows: the installer's path needs both, and with "html" erased
             // there is no page to fall back on.
             c.ambiente.sistema = Sistema::MacOS;
             c.ambiente.empacotado = true;
         }},
    };
    for (auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Cenario c;
        // Runs after the constructor, which has already recorded 1.4.2, so the case's version
        // replaces that one.
        definir_versao_html(caso.registro);
        caso.publicar(c);
        c.verificar();
        EXPECT_TRUE(c.janela.perguntas.empty());
        EXPECT_TRUE(c.janela.scripts.empty());
        EXPECT_TRUE(c.janela.carregados.empty());
        EXPECT_EQ(c.caminhos_pedidos(), std::vector<QByteArray>{"/versao.json"});
        EXPECT_EQ(ler(c.pagina), c.PAGINA_ANTIGA);
        EXPECT_EQ(ler_info()["html"], caso.registro.toStdString());
    }
}

TEST(Verificacao, WindowsEmpacotadoPerguntaPeloInstaladorENaoOfereceAPagina) {
    Cenario c;
    c.publicar(c.manifesto_completo());
    c.ambiente.empacotado = true;
    c.ambiente.sistema = Sistema::Windows;
    // The user says no. The single question and the single request checked below then show that
    // declining the installer neither downloads anything nor leads to a second offer, of the page.
    c.janela.resposta_confirmar = false;
    c.verificar();
    ASSERT_EQ(c.janela.perguntas.size(), 1u);
    EXPECT_EQ(c.janela.perguntas[0].first, "Atualização disponível");
    EXPECT_EQ(c.janela.perguntas[0].second,
              "A versão 1.5.0 do Torvelina está disponível.\n\nNovidades:\nAgenda mais rápida"
              "\n\nAtualizar agora? O programa vai fechar e abrir de novo sozinho.");
    EXPECT_EQ(c.caminhos_pedidos(), std::vector<QByteArray>{"/versao.json"});
    EXPECT_TRUE(c.janela.scripts.empty());
    EXPECT_TRUE(QDir(c.ambiente.pasta_temporaria).isEmpty());
    c.esperar_tudo_como_antes();
}

TEST(Verificacao, ForaDoPacoteOuDoWindowsOCaminhoEOdaPagina) {
    for (bool empacotado : {false, true}) {
        Cenario c;
        c.publicar(c.manifesto_completo());
        c.ambiente.empacotado = empacotado;
        // Each turn meets just one of the two conditions for the installer: Windows but not
        // packaged, then packaged but not Windows. In both the question must be the page's,
        // without the sentence about the program closing and opening again.
        c.ambiente.sistema = empacotado ? Sistema::Outro : Sistema::Windows;
        c.janela.resposta_confirmar = false;
        c.verificar();
        ASSERT_EQ(c.janela.perguntas.size(), 1u);
        EXPECT_EQ(c.janela.perguntas[0].second,
                  "A versão 1.5.0 do Torvelina está disponível.\n\nNovidades:\nAgenda mais rápida"
                  "\n\nAtualizar agora?");
        EXPECT_EQ(c.caminhos_pedidos(), std::vector<QByteArray>{"/versao.json"});
        c.esperar_tudo_como_antes();
    }
}

TEST(Verificacao, InstaladorAceitoComecaComAsChavesEFechaAJanela) {
    Cenario c;
    const QByteArray exe = "MZ instalador de teste";
    c.servidor.rota("/instalador.exe", Resposta::texto(exe));
    c.publicar(c.manifesto_completo());
    c.ambiente.empacotado = true;
    c.ambiente.sistema = Sistema::Windows;
    c.verificar();

    // The manifest says "v1.5.0", and the file name carries 1.5.0.
    const QString alvo =
        QDir(c.ambiente.pasta_temporaria).filePath("Torvelina_Instalador_1.5.0.exe");
    // The path verified here and the path started below must be the same file, or the signature
    // check would have covered something other than what runs.
    EXPECT_EQ(c.instalador.verificados, std::vector<QString>{alvo});
    EXPECT_EQ(c.instalador.conteudo_verificado, exe);
    EXPECT_EQ(c.instalador.editor, QString::fromUtf8(EDITOR_ASSINATURA));
    ASSERT_EQ(c.instalador.iniciados.size(), 1u);
    EXPECT_EQ(c.instalador.iniciados[0].first, alvo);
    EXPECT_EQ(c.instalador.iniciados[0].second, (QStringList{"/VERYSILENT", "/SUPPRESSMSGBOXES",
                                                             "/NORESTART", "/CLOSEAPPLICATIONS"}));
    // The window is destroyed once, after the installer has started, since the installer replaces
    // the program while it is closed.
    EXPECT_EQ(c.janela.destruicoes, 1);
    EXPECT_TRUE(c.janela.scripts.empty());
    // The installer's address is fetched as given, with no query.
    const auto pedidos = c.servidor.pedidos();
    // Two requests, manifest and installer: the page offered by the same manifest is not fetched
    // as well.
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[1].alvo, "/instalador.exe");
    EXPECT_EQ(ler(c.pagina), c.PAGINA_ANTIGA);
}

TEST(Verificacao, AssinaturaRecusadaApagaOInstaladorEAvisa) {
    Cenario c;
    c.servidor.rota("/instalador.exe", Resposta::texto("MZ falso"));
    c.publicar(c.manifesto_completo());
    c.ambiente.empacotado = true;
    c.ambiente.sistema = Sistema::Windows;
    // A reason with quotes, a backslash and accents reaches the page unchanged.
    c.instalador.recusa = "foi assinado por \"Outra Editora\", em C:\\Temp — não é o editor";
    c.verificar();

    ASSERT_EQ(c.instalador.verificados.size(), 1u);
    // The fake recorded the path before refusing, so the file's removal can be checked by its
    // exact name. The empty folder below also rules out a leftover under another name.
    EXPECT_FALSE(QFile::exists(c.instalador.verificados[0]));
    EXPECT_TRUE(QDir(c.ambiente.pasta_temporaria).isEmpty());
    EXPECT_TRUE(c.instalador.iniciados.empty());
    EXPECT_EQ(c.janela.destruicoes, 0);
    // The comparison is made on the decoded text, so it holds only if the escaping into the script
    // and back loses nothing of the reason.
    EXPECT_EQ(avisos_mostrados(c.janela),
              std::vector<QString>{AVISO_PREFIXO +
                                   "o instalador baixado foi recusado: " + c.instalador.recusa});
}

TEST(Verificacao, VersaoQueNaoServeParaNomeDeArquivoFalhaAntesDeBaixar) {
    // The version becomes part of the installer's file name. The first value would climb out of
    // the temporary folder; the others try a backslash and a colon, which are separators in
    // Windows paths.
    for (const char* versao : {"2.0/../../x", "2.0\\x", "C:2.0"}) {
        SCOPED_TRACE(versao);
        Cenario c;
        json m = c.manifesto_completo();
        m["versao"] = versao;
        c.publicar(m);
        c.ambiente.empacotado = true;
        c.ambiente.sistema = Sistema::Windows;
        c.verificar();
        // Only the manifest was requested: the version is refused before the installer's address
        // is contacted, so no file has been created under a bad name.
        EXPECT_EQ(c.caminhos_pedidos(), std::vector<QByteArray>{"/versao.json"});
        const auto avisos = avisos_mostrados(c.janela);
        ASSERT_EQ(avisos.size(), 1u);
        EXPECT_TRUE(avisos[0].startsWith(AVISO_PREFIXO)) << avisos[0].toStdString();
        EXPECT_TRUE(avisos[0].contains(versao)) << avisos[0].toStdString();
        EXPECT_TRUE(c.instalador.verificados.empty());
        EXPECT_TRUE(QDir(c.ambiente.pasta_temporaria).isEmpty());
        c.esperar_tudo_como_antes();
    }
}

TEST(Verificacao, PaginaNovaInstaladaRegistradaERecarregadaNoMesmoEndereco) {
    Cenario c;
    c.servidor.rota("/pagina.html", Resposta::texto(c.PAGINA_NOVA));
    json m = c.manifesto_completo();
    // An address that already has a query, to fix what happens when the time is added to it.
    m["html"] = c.servidor.endereco("/pagina.html?canal=estavel").toStdString();
    c.publicar(m);
    c.verificar();

    EXPECT_TRUE(c.janela.scripts.empty());
    EXPECT_EQ(ler(c.pagina), c.PAGINA_NOVA);
    EXPECT_EQ(ler_info()["html"], "1.5.0");
    EXPECT_EQ(versao_atual(), "1.5.0");
    // The page is loaded again from the same file address, which is what keeps its stored data, as
    // browsers tie local storage to the address.
    EXPECT_EQ(c.janela.carregados, std::vector<QUrl>{QUrl::fromLocalFile(c.pagina)});
    // Nothing of the download is left; the page it replaced is kept to go back to.
    EXPECT_EQ(QDir(pastas().PASTA_APP).entryList(QDir::Files),
              QStringList({"pagina-anterior.json", "vandrelia-gestao.anterior.html",
                           QString::fromUtf8(ARQ_HTML)}));
    // "?t=" goes after the query the address already holds.
    const auto pedidos = c.servidor.pedidos();
    ASSERT_EQ(pedidos.size(), 2u);
    // A second "?" and not "&", followed by at least ten digits, for example
    // /pagina.html?canal=estavel?t=1700000000. The changing number makes each request's address
    // new to caches on the way.
    EXPECT_TRUE(QRegularExpression("^/pagina\\.html\\?canal=estavel\\?t=[0-9]{10,}$")
                    .match(QString::fromUtf8(pedidos[1].alvo))
                    .hasMatch())
        << pedidos[1].alvo.toStdString();

    // Once installed, the same manifest offers nothing.
    c.janela.perguntas.clear();
    c.verificar();
    EXPECT_TRUE(c.janela.perguntas.empty());
}

TEST(Verificacao, MarcadorDeVersaoProcuradoNoTextoDaPagina) {
    struct {
        QByteArray corpo;
        bool aceita;
    } casos[] = {
        {"<p>Versão 1.5.0.1</p>", true},
        {"<p>Vers\xFF\xC3\xA3o 1.5.0</p>", true},  // a byte that does not decode is dropped
        {"<p>Versão 1.4.2</p>", false},
        {"<p>versão 1.5.0</p>", false},
        {"<p>Versao 1.5.0</p>", false},
        {"<p>Versão v1.5.0</p>", false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.corpo.toStdString());
        Cenario c;
        c.servidor.rota("/pagina.html", Resposta::texto(caso.corpo));
        c.publicar(c.manifesto_completo());
        c.verificar();
        EXPECT_FALSE(QFile::exists(c.pagina + ".novo"));
        if (caso.aceita) {
            // The file must hold the bytes as served, with the undecodable one included: decoding
            // serves the search for the marker and does not change what is installed.
            EXPECT_EQ(ler(c.pagina), caso.corpo);
            EXPECT_TRUE(c.janela.scripts.empty());
            continue;
        }
        EXPECT_EQ(avisos_mostrados(c.janela),
                  std::vector<QString>{AVISO_PREFIXO + SERVIDOR_DESATUALIZADO});
        // The script exactly as it reaches the page. The comparison above works on decoded text
        // and would pass with other spellings of the same characters.
        EXPECT_EQ(c.janela.scripts.at(0),
                  "toast(\"N\\u00e3o foi poss\\u00edvel atualizar agora: o servidor ainda est"
                  "\\u00e1 entregando a vers\\u00e3o anterior. Feche e abra o programa daqui a "
                  "alguns minutos\")");
        c.esperar_tudo_como_antes();
    }
}

TEST(Verificacao, FalhasDepoisDaPerguntaViramAvisoEDeixamTudoComoEstava) {
    struct {
        const char* nome;
        std::function<void(Cenario&)> preparar;
    } casos[] = {
        {"pagina inexistente", [](Cenario&) {}},
        {"corpo cortado",
         [](Cenario& c) {
             Resposta r = Resposta::gerada(100000);
             // The answer announces 100000 bytes and the connection ends after 1000, so the check
             // has to notice the missing rest and not take the piece for a page.
             r.cortar_apos = 1000;
             c.servidor.rota("/pagina.html", r);
         }},
        {"pergunta que falha", [](Cenario& c) { c.janela.falhar_pergunta = true; }},
    };
    for (auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Cenario c;
        caso.preparar(c);
        c.publicar(c.manifesto_completo());
        c.verificar();
        const auto avisos = avisos_mostrados(c.janela);
        ASSERT_EQ(avisos.size(), 1u);
        EXPECT_TRUE(avisos[0].startsWith(AVISO_PREFIXO)) << avisos[0].toStdString();
        // The notice must hold something after the prefix; the exact reasons are checked in the
        // tests about notices and disk space.
        EXPECT_GT(avisos[0].size(), AVISO_PREFIXO.size());
        c.esperar_tudo_como_antes();
    }
}

// A publisher's Ed25519 key pair made and used with openssl, as docs/atualizacoes.md ("Signed
// pages") says a key made before the publisher's tool serves.
struct ChaveEditor {
    QTemporaryDir pasta;
    QString publica;  // base64 of the raw 32 bytes

    ChaveEditor() {
        teste::rodar_openssl(pasta.path(),
                             {"genpkey", "-algorithm", "ed25519", "-out", "chave.pem"});
        teste::rodar_openssl(pasta.path(), {"pkey", "-in", "chave.pem", "-pubout", "-outform",
                                            "DER", "-out", "publica.der"});
        // The DER form of an Ed25519 public key is a 12-byte header followed by the 32 bytes of
        // the key itself, so the last 32 bytes are the raw key.
        publica = QString::fromLatin1(ler(pasta.filePath("publica.der")).right(32).toBase64());
    }

    // The signature of `conteudo`, raw.
    QByteArray assinar(const QByteArray& conteudo) {
        // Each call overwrites the same two files in the key's folder, so calls on one key must
        // not overlap.
        escrever(pasta.filePath("pagina.html"), conteudo);
        teste::rodar_openssl(pasta.path(), {"pkeyutl", "-sign", "-inkey", "chave.pem", "-rawin",
                                            "-in", "pagina.html", "-out", "assinatura"});
        return ler(pasta.filePath("assinatura"));
    }
};

// The publisher's key, made afresh each run. Its signature of the new page must hold a character
// that the URL alphabet writes otherwise ('+' or '/', about 15 keys in 16), or the case of a
// signature in that alphabet would send the right signature itself.
ChaveEditor& editor() {
    static std::unique_ptr<ChaveEditor> chave = [] {
        for (;;) {
            auto c = std::make_unique<ChaveEditor>();
            const QByteArray b64 = c->assinar(Cenario::PAGINA_NOVA).toBase64();
            // Ed25519 gives the same signature each time for the same key and bytes, so the two
            // calls differ only in alphabet. If the texts are equal, the signature holds neither
            // '+' nor '/', and another key is made.
            if (b64 != c->assinar(Cenario::PAGINA_NOVA).toBase64(QByteArray::Base64UrlEncoding))
                return c;
        }
    }();
    return *chave;
}

// What the staff read when a page is not the publisher's, whatever the fault; the log tells which.
const QString NAO_CONFIRMADA =
    "a nova versão do sistema não pôde ser confirmada como original e não foi instalada; o "
    "sistema continua como estava. Avise o suporte.";

TEST(Verificacao, PaginaAssinadaInstaladaSoComAAssinaturaDoEditor) {
    const QByteArray NOVA = Cenario::PAGINA_NOVA;
    const QByteArray assinatura = editor().assinar(NOVA);
    // A signature has 64 bytes, so this is 88 characters ending in "==". Dropping the last two, as
    // one case does, removes only the padding; 63 or 65 bytes give well-formed base64 of the wrong
    // length.
    const QString certa = QString::fromLatin1(assinatura.toBase64());
    // A second working key. Its signatures are well formed, so only the comparison with the
    // program's own key can refuse them.
    ChaveEditor outra;

    struct {
        const char* nome;
        QString chave;              // the build's key
        std::optional<json> valor;  // "assinatura_html"; nullopt leaves it out
        QString aviso;              // the refusal, "" when the page is installed
        // False where the fault shows without the page: a missing or malformed signature, or a
        // damaged key in the program. A well-formed but wrong signature can only be refused once
        // the page's bytes are there.
        bool baixa = true;          // whether the page is downloaded at all
    } casos[] = {
        {"assinatura certa", editor().publica, certa.toStdString(), ""},
        {"assinatura de outra pagina", editor().publica,
         editor().assinar(NOVA + " ").toBase64().toStdString(), NAO_CONFIRMADA},
        {"assinada por outra chave", editor().publica, outra.assinar(NOVA).toBase64().toStdString(),
         NAO_CONFIRMADA},
        {"chave do programa e a outra", outra.publica, certa.toStdString(), NAO_CONFIRMADA},
        {"sem assinatura", editor().publica, std::nullopt, NAO_CONFIRMADA, false},
        {"assinatura vazia", editor().publica, "", NAO_CONFIRMADA, false},
        {"nao e base64", editor().publica, "@" + certa.mid(1).toStdString(), NAO_CONFIRMADA, false},
        {"base64 sem o preenchimento", editor().publica, certa.chopped(2).toStdString(),
         NAO_CONFIRMADA, false},
        {"base64 com quebra de linha", editor().publica,
         (certa.left(40) + "\n" + certa.mid(40)).toStdString(), NAO_CONFIRMADA, false},
        {"alfabeto de enderecos", editor().publica,
         assinatura.toBase64(QByteArray::Base64UrlEncoding).toStdString(), NAO_CONFIRMADA, false},
        {"63 bytes", editor().publica, assinatura.left(63).toBase64().toStdString(), NAO_CONFIRMADA,
         false},
        {"65 bytes", editor().publica, (assinatura + "x").toBase64().toStdString(), NAO_CONFIRMADA,
         false},
        {"numero", editor().publica, 12345, NAO_CONFIRMADA, false},
        {"chave do programa estragada", editor().publica.chopped(1), certa.toStdString(),
         "a chave do editor gravada no programa é inválida", false},
        // A build without the key installs as it always did, whatever the manifest says.
        {"sem chave e sem assinatura", "", std::nullopt, ""},
        {"sem chave e assinatura errada", "", "nada", ""},
    };
    for (auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Cenario c;
        // An empty key stands for a build without one, and then the manifest's signature is
        // ignored, even the text "nada", which could never be valid.
        c.ambiente.chave_publica_pagina = caso.chave;
        c.servidor.rota("/pagina.html", Resposta::texto(NOVA));
        json m = c.manifesto_completo();
        if (caso.valor) m["assinatura_html"] = *caso.valor;
        c.publicar(m);
        c.verificar();

        // Two requests when the page was fetched, one when the refusal came straight after the
        // manifest.
        EXPECT_EQ(c.caminhos_pedidos().size(), caso.baixa ? 2u : 1u);
        EXPECT_FALSE(QFile::exists(c.pagina + ".novo"));
        if (caso.aviso.isEmpty()) {
            EXPECT_TRUE(c.janela.scripts.empty());
            EXPECT_EQ(ler(c.pagina), NOVA);
            EXPECT_EQ(ler_info()["html"], "1.5.0");
            EXPECT_EQ(c.janela.carregados, std::vector<QUrl>{QUrl::fromLocalFile(c.pagina)});
            continue;
        }
        EXPECT_EQ(avisos_mostrados(c.janela), std::vector<QString>{AVISO_PREFIXO + caso.aviso});
        c.esperar_tudo_como_antes();
    }
}

// After "yes" the download shows its progress, a few times a second whatever the pace of the
// pieces, and the progress window is gone before the update goes on.
TEST(Verificacao, ProgressoDoDownloadDepoisDoSimAteOFim) {
    for (bool instalador : {false, true}) {
        SCOPED_TRACE(instalador ? "instalador" : "pagina");
        Cenario c;
        // About a second of download on a slow line.
        const qint64 tamanho = 400 * 1024;
        const qint64 ritmo = 400 * 1024;
        Resposta lenta = Resposta::lenta(tamanho, ritmo);
        if (!instalador) {
            // The page's path needs a real body, since a generated one would lack the version
            // marker and be refused. The new page is padded with spaces to the same size, so both
            // paths download the same number of bytes at the same pace.
            lenta.tamanho_gerado = -1;
            lenta.corpo = c.PAGINA_NOVA + QByteArray(tamanho - c.PAGINA_NOVA.size(), ' ');
        }
        c.servidor.rota(instalador ? "/instalador.exe" : "/pagina.html", lenta);
        c.publicar(c.manifesto_completo());
        c.ambiente.empacotado = instalador;
        c.ambiente.sistema = instalador ? Sistema::Windows : Sistema::Outro;
        // The original function is copied before being replaced; calling the field from inside the
        // new one would make it call itself without end.
        auto verificar_e_iniciar = c.ambiente.instalador.verificar_e_iniciar;
        c.ambiente.instalador.verificar_e_iniciar = [&](const QString& a, const QString& e,
                                                        const QStringList& args) {
            // Puts the installer's start in the window's own list of events, so that its order
            // relative to the progress window closing can be compared below.
            c.janela.registrar("verificar e iniciar");
            verificar_e_iniciar(a, e, args);
        };
        QElapsedTimer relogio;
        relogio.start();
        c.verificar();
        // Covers the whole check, not just the download, which makes the limit on reports slightly
        // generous. With 1000 ms the limit is 1000 / 250 + 1 = 5 reports.
        const qint64 duracao_ms = relogio.elapsed();

        EXPECT_EQ(c.janela.eventos,
                  instalador ? QStringList({"pergunta", "mostrar progresso", "fechar progresso",
                                            "verificar e iniciar", "destruir"})
                             : QStringList({"pergunta", "mostrar progresso", "fechar progresso",
                                            "carregar", "aviso"}));
        const auto& p = c.janela.progresso;
        ASSERT_FALSE(p.empty());
        for (std::size_t i = 0; i < p.size(); ++i) {
            EXPECT_EQ(p[i].second, tamanho);
            EXPECT_LE(p[i].first, tamanho);
            if (i > 0) {
                // Equal neighbours are allowed: the count may repeat between two reports, but must
                // not go back.
                EXPECT_GE(p[i].first, p[i - 1].first);
            }
        }
        // Throttled: at most one report in each quarter of a second, whatever the pieces.
        EXPECT_LE(qint64(p.size()), duracao_ms / 250 + 1) << duracao_ms << " ms";
        EXPECT_TRUE(c.janela.scripts.empty());
    }
}

// Cancelling, at any moment of the download, ends the update with nothing changed and no notice.
TEST(Verificacao, DownloadCanceladoEncerraSemAvisoENadaMuda) {
    struct {
        const char* nome;
        bool instalador;
        bool no_fim;  // the cancel comes as the last piece arrives, before the window goes
    } casos[] = {
        {"pagina", false, false},
        {"instalador", true, false},
        {"pagina, cancelada no fim", false, true},
        {"instalador, cancelado no fim", true, true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Cenario c;
        // Minutes of download unless cancelled; a short one when the cancel comes at its end.
        const Resposta lenta =
            caso.no_fim ? Resposta::gerada(100000) : Resposta::lenta(64 << 20, 256 * 1024);
        c.servidor.rota(caso.instalador ? "/instalador.exe" : "/pagina.html", lenta);
        c.publicar(c.manifesto_completo());
        c.ambiente.empacotado = caso.instalador;
        c.ambiente.sistema = caso.instalador ? Sistema::Windows : Sistema::Outro;
        // In these cases the body has arrived in full when the cancel comes. It must still win: no
        // installer verified and no page loaded, just as in the middle of the download.
        c.janela.cancelar_ao_fechar = caso.no_fim;

        // Not verificar(), which would block until the end: this thread has to cancel while the
        // check runs. If an assertion returns early, the future's destructor waits for the check
        // before the scenario it uses is destroyed.
        auto fim = std::async(std::launch::async,
                              [&] { verificar_atualizacoes_com(c.janela.janela(), c.ambiente); });
        if (!caso.no_fim) {
            ASSERT_TRUE(cancelar_durante_o_download(c.janela));
        }
        // At 256 KiB/s the 64 MiB would take 256 seconds, so finishing within ten shows that the
        // cancel cut the download short.
        ASSERT_EQ(fim.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        fim.get();

        EXPECT_EQ(c.janela.eventos,
                  QStringList({"pergunta", "mostrar progresso", "fechar progresso"}));
        EXPECT_TRUE(c.instalador.verificados.empty());
        // No installer left to start, nor a page to swap in: at most the cut ".parcial" file.
        for (const QString& nome : QDir(c.ambiente.pasta_temporaria).entryList(QDir::Files))
            EXPECT_TRUE(nome.endsWith(".parcial")) << nome.toStdString();
        c.esperar_tudo_como_antes();
    }
}

// The marker is looked at before the signature: the manifest of the new version served while
// the page before it is still at its address (uploaded first, or a cache) is the server being
// behind, as for an unsigned build; only a page with the right marker and a wrong signature is
// the alarm. The log says what the notice leaves out.
TEST(Verificacao, PaginaAssinadaOMarcadorAntesDaAssinatura) {
    const QByteArray NOVA = Cenario::PAGINA_NOVA;
    const struct {
        const char* nome;
        // In the last case these differ from the served page by one final line break, enough to
        // make the signature wrong while the marker is right. In the second case the signature
        // matches the old page, and the missing marker still decides.
        QByteArray assinada;  // the bytes the manifest's signature is of
        QByteArray servida;   // the page at the address
        QString aviso;
        QString registro;  // in the log
    } casos[] = {
        {"manifesto novo com a pagina anterior no servidor", NOVA, Cenario::PAGINA_ANTIGA,
         SERVIDOR_DESATUALIZADO, SERVIDOR_DESATUALIZADO},
        {"pagina anterior assinada", Cenario::PAGINA_ANTIGA, Cenario::PAGINA_ANTIGA,
         SERVIDOR_DESATUALIZADO, SERVIDOR_DESATUALIZADO},
        {"pagina com o marcador e a assinatura de outros bytes", NOVA + "\n", NOVA, NAO_CONFIRMADA,
         "a nova página foi recusada: a assinatura não confere com a página"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Cenario c;
        c.ambiente.chave_publica_pagina = editor().publica;
        c.servidor.rota("/pagina.html", Resposta::texto(caso.servida));
        json m = c.manifesto_completo();
        // A real signature in each case, so it passes the check of its form and the page gets
        // downloaded; only then can the order of marker and signature be seen.
        m["assinatura_html"] = editor().assinar(caso.assinada).toBase64().toStdString();
        c.publicar(m);
        ::testing::internal::CaptureStderr();
        c.verificar();
        const QString registro = QString::fromStdString(::testing::internal::GetCapturedStderr());
        // The notice and the log are compared apart: for a wrong signature the user reads a
        // general refusal and only the log names the cause.
        EXPECT_EQ(avisos_mostrados(c.janela), std::vector<QString>{AVISO_PREFIXO + caso.aviso});
        EXPECT_TRUE(registro.contains("Torvelina: não foi possível atualizar: " + caso.registro))
            << registro.toStdString();
        c.esperar_tudo_como_antes();
    }
}

// Each failure after the user's yes is told in the staff's words, with what to do; the address,
// the status and the certificate's dates go to the log only.
TEST(Verificacao, AvisosDizemOQueAconteceuEOQueFazer) {
    const QString INDISPONIVEL =
        "a nova versão ainda não está disponível no servidor. Feche e abra o Torvelina daqui a "
        "alguns minutos para tentar de novo.";
    const QString DATA_E_HORA =
        "a conexão segura com o servidor de atualizações foi recusada. Confira se a data e a hora "
        "deste computador estão certas e depois feche e abra o Torvelina.";
    // Only the page is taken from these servers. The manifest comes from the scenario's own server
    // with a good certificate, so the failure happens after the user's yes, when it must be told.
    ServidorHttps vencido(teste::Certificado::Vencido), futuro(teste::Certificado::Futuro),
        outro_nome(teste::Certificado::OutroNome);
    for (ServidorHttps* s : {&vencido, &futuro, &outro_nome})
        s->rota("/pagina.html", Resposta::texto(Cenario::PAGINA_NOVA));
    const struct {
        const char* nome;
        // A function, because the address includes the port of a server that exists only once the
        // scenario does. It may also register the route it needs.
        std::function<QString(Cenario&)> pagina;  // the page's address in the manifest
        bool instalador;                          // the installer's path instead of the page's
        QString aviso;
        QString registro;  // in the log
    } casos[] = {
        {"pagina ainda nao publicada", [](Cenario& c) { return c.servidor.endereco("/nova.html"); },
         false, INDISPONIVEL, "o servidor respondeu 404 Not Found (https://127.0.0.1:"},
        {"instalador ainda nao publicado", [](Cenario&) { return QString(); }, true, INDISPONIVEL,
         "o servidor respondeu 404 Not Found (https://127.0.0.1:"},
        {"erro do servidor",
         [](Cenario& c) {
             c.servidor.rota("/pagina.html", Resposta::texto("falhou", 500));
             return c.servidor.endereco("/pagina.html");
         },
         false,
         "o servidor de atualizações está com problemas. Feche e abra o Torvelina mais tarde "
         "para tentar de novo.",
         "o servidor respondeu 500"},
        {"certificado vencido ou relogio adiantado",
         [&](Cenario&) { return vencido.endereco("/pagina.html"); }, false, DATA_E_HORA,
         "o certificado de segurança de 127.0.0.1 venceu em 01/02/2020 (a data deste computador "
         "é "},
        {"certificado futuro ou relogio atrasado",
         [&](Cenario&) { return futuro.endereco("/pagina.html"); }, false, DATA_E_HORA,
         "o certificado de segurança de 127.0.0.1 só vale a partir de 01/01/2090"},
        {"certificado de outro nome", [&](Cenario&) { return outro_nome.endereco("/pagina.html"); },
         false,
         "a conexão segura com o servidor de atualizações foi recusada. Se isso se repetir, "
         "avise o suporte.",
         "o certificado de segurança do servidor é de outro nome, não de 127.0.0.1"},
        {"servidor fora do ar", [](Cenario&) { return QString("https://127.0.0.1:9/pagina.html"); },
         false,
         "a conexão com o servidor de atualizações falhou. Confira a internet e depois feche e "
         "abra o Torvelina.",
         "o servidor 127.0.0.1 recusou a conexão"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Cenario c;
        json m = c.manifesto_completo();
        // The installer has no route on the server, so its download gets the 404. The page
        // function is not called in this case.
        if (caso.instalador) {
            c.ambiente.empacotado = true;
            c.ambiente.sistema = Sistema::Windows;
        } else {
            m["html"] = caso.pagina(c).toStdString();
        }
        c.publicar(m);
        ::testing::internal::CaptureStderr();
        c.verificar();
        const QString registro = QString::fromStdString(::testing::internal::GetCapturedStderr());
        // The whole notice is compared, so an address, a status or a date slipping into it fails
        // the test. In the log only a fragment is looked for, as the rest holds values that
        // change, such as the port.
        EXPECT_EQ(avisos_mostrados(c.janela), std::vector<QString>{AVISO_PREFIXO + caso.aviso});
        EXPECT_TRUE(registro.contains(caso.registro)) << registro.toStdString();
        c.esperar_tudo_como_antes();
    }
}

// Closing the window ends the check promptly, wherever it is, and is never reported.
TEST(Verificacao, FecharOProgramaEncerraAVerificacao) {
    enum class Onde { Espera, Manifesto, Download };
    for (Onde onde : {Onde::Espera, Onde::Manifesto, Onde::Download}) {
        SCOPED_TRACE(int(onde));
        Cenario c;
        if (onde == Onde::Espera) {
            // An hour, so the check can only end within the limit below if closing interrupts the
            // wait itself.
            c.ambiente.espera_inicial = std::chrono::hours(1);
            c.publicar(c.manifesto_completo());
        } else if (onde == Onde::Manifesto) {
            Resposta muda;
            muda.mudo = true;
            c.servidor.rota("/versao.json", muda);
        } else {
            c.publicar(c.manifesto_completo());
            Resposta parada = Resposta::gerada(1 << 20);
            // Sends 4096 bytes of 1 MiB and then stops, so the close finds the check waiting for
            // data with a cut file already on disk.
            parada.parar_apos = 4096;
            c.servidor.rota("/pagina.html", parada);
        }

        auto fim = std::async(std::launch::async,
                              [&] { verificar_atualizacoes_com(c.janela.janela(), c.ambiente); });
        // Close once the check is where it should be closed.
        for (int i = 0; i < 500; ++i) {
            // The wait before the manifest leaves nothing to observe, so that case goes straight
            // on and relies on the pause after the loop. The others look for the request received,
            // or for the bytes sent and the partial file present. After 500 turns, ten seconds, it
            // goes on anyway.
            if (onde == Onde::Espera ||
                (onde == Onde::Manifesto && !c.servidor.pedidos().empty()) ||
                (onde == Onde::Download && c.servidor.bytes_enviados() >= 4096 &&
                 QFile::exists(c.pagina + ".novo.parcial")))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        pedir_encerramento();
        ASSERT_EQ(fim.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        fim.get();
        EXPECT_TRUE(c.janela.scripts.empty());
        if (onde == Onde::Download) {
            // Closing leaves the cut file where it is, whereas running out of disk space removes
            // it.
            EXPECT_TRUE(QFile::exists(c.pagina + ".novo.parcial"));
        }
        c.esperar_tudo_como_antes();
    }
}

// The program's own check, with its 4-second wait, also ends at once when the window closes.
TEST(Verificacao, AVerificacaoDoProgramaParaAoFechar) {
    Cenario c;
    // This entry point takes no environment, so it runs with the program's own settings. The close
    // comes after 100 ms, well inside the initial wait and so before any question could appear.
    auto fim = std::async(std::launch::async, [&] { verificar_atualizacoes(c.janela.janela()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pedir_encerramento();
    // Two seconds is less than the wait itself, so a check that slept it out would fail here.
    ASSERT_EQ(fim.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_TRUE(c.janela.perguntas.empty());
    EXPECT_TRUE(c.janela.scripts.empty());
}

// ---- Free space on the disk a download writes to ----

constexpr qint64 MiB = 1024 * 1024;

// Watches a download's disk while the check runs: the least free space seen, and whether the
// download's file was ever there.
struct VigiaDisco {
    // A reference, so the disk must outlive the watcher.
    const teste::DiscoPequeno& disco;
    QString arquivo;
    std::atomic<bool> parar = false, arquivo_visto = false;
    // Starts at the largest value, so the first reading replaces it. Only the watching thread
    // writes it, so taking the minimum in separate steps loses nothing.
    std::atomic<qint64> menor_livre = std::numeric_limits<qint64>::max();
    // Must stay the last field: the thread starts as soon as it is initialised and uses the fields
    // above, which are initialised in order of declaration. It also holds a pointer to this
    // object.
    std::thread fio{[this] {
        while (!parar) {
            menor_livre = std::min<qint64>(menor_livre, disco.livre());
            // Set and never cleared, so a file created and deleted during the check is still
            // remembered.
            if (QFile::exists(arquivo)) arquivo_visto = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }};
    ~VigiaDisco() {
        // The flag has to come before the join, or the join would never return. Without the join,
        // destroying a running thread would end the program.
        parar = true;
        fio.join();
    }
};

// The page and the installer on a small disk with 230 MiB free: an announced size that would
// leave less than 200 MiB is refused before a byte is written; a body of unknown size stops at
// the margin. Either way the download's file goes, and the page and its record stay.
TEST(Verificacao, DownloadNuncaEncheODisco) {
    struct {
        const char* nome;
        bool instalador;
        Resposta corpo;
        // The refusal states the download plus the 200 MiB margin: 40 + 200 = 240 MB. With no
        // announced size the download stops near the margin and the figure depends on where, so
        // the pattern takes 220 to 239.
        QString aviso;  // a pattern
    } casos[] = {
        {"pagina maior que o espaco", false, Resposta::gerada(40 * MiB),
         "não há espaço livre suficiente no disco para baixar a atualização \\(são necessários "
         "240 MB\\)"},
        {"pagina de tamanho desconhecido", false,
         [] {
             Resposta r = Resposta::gerada(100 * MiB);
             r.sem_tamanho = true;
             return r;
         }(),
         "não há espaço livre suficiente no disco para baixar a atualização \\(são necessários "
         "2[23][0-9] MB\\)"},
        {"instalador maior que o espaco", true, Resposta::gerada(40 * MiB),
         "não há espaço livre suficiente no disco para baixar a atualização \\(são necessários "
         "240 MB\\)"},
    };
    for (auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        teste::DiscoPequeno disco(300);
        if (!disco.montado()) GTEST_SKIP() << "montar um disco de teste exige root";
        // Created after the disk, and so destroyed before it: nothing of the scenario is still in
        // use when the disk goes away.
        Cenario c;
        c.usar_pastas_em(disco.caminho());
        c.publicar(c.manifesto_completo());
        c.servidor.rota(caso.instalador ? "/instalador.exe" : "/pagina.html", caso.corpo);
        c.ambiente.empacotado = caso.instalador;
        c.ambiente.sistema = caso.instalador ? Sistema::Windows : Sistema::Outro;
        // Filled after the page, the record and the folders are written and before the check, so
        // the 230 MiB are what the download really finds.
        disco.encher_ate_sobrar(230 * MiB);
        const QString arquivo = caso.instalador
                                    ? QDir(c.ambiente.pasta_temporaria)
                                          .filePath("Torvelina_Instalador_1.5.0.exe.parcial")
                                    : c.pagina + ".novo.parcial";
        {
            VigiaDisco vigia{disco, arquivo};
            c.verificar();
            EXPECT_GE(vigia.menor_livre, 200 * MiB);
            // A size known beforehand is refused before the file is made.
            EXPECT_EQ(vigia.arquivo_visto, caso.corpo.sem_tamanho);
        }
        const auto avisos = avisos_mostrados(c.janela);
        ASSERT_EQ(avisos.size(), 1u);
        EXPECT_TRUE(
            QRegularExpression("^" + AVISO_PREFIXO + caso.aviso + "$").match(avisos[0]).hasMatch())
            << avisos[0].toStdString();
        EXPECT_FALSE(QFile::exists(arquivo));
        EXPECT_TRUE(QDir(c.ambiente.pasta_temporaria).isEmpty());
        EXPECT_TRUE(c.instalador.iniciados.empty());
        c.esperar_tudo_como_antes();
    }
}

}  // namespace
}  // namespace torvelina

int main(int argc, char** argv) {
    // Qt's networking needs an application object. This one lives through the whole run, as the
    // checks use it from threads of their own.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The test servers' certificates come from the tests' own authority, so it must be trusted
    // before the first connection; otherwise even the good server would be refused.
    torvelina::teste::confiar_na_autoridade();
    return RUN_ALL_TESTS();
}
