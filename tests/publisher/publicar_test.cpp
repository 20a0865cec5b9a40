// torvelina-publicar as the publisher runs it: the real executable on real files, the web engine
// offscreen, openssl and osslsigncode, the loopback HTTPS server; and a page it prepared,
// installed by the program's own updater.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

#include "arquivos_teste.h"
#include "core/encerramento.h"
#include "core/identidade.h"
#include "janela_roteirizada.h"
#include "pastas_temporarias.h"
#include "publisher/chave_editor.h"
#include "publisher/preparar.h"
#include "servidor/servidor_https.h"
#include "update/verificar.h"
#include "versions/registro.h"

namespace torvelina {
namespace {

using teste::escrever;
using teste::Resposta;
using teste::ServidorHttps;

QByteArray ler(const QString& caminho) {
    return teste::ler_ou_ausente(caminho);
}

// ---- The tool as a process ----

struct Execucao {
    int status = -1;
    QString saida, erros;

    // The failed checks: the lines "erro: ...".
    QStringList falhas() const {
        QStringList f;
        for (const QString& l : erros.split('\n'))
            if (l.startsWith("erro: ")) f << l.mid(6);
        return f;
    }
    std::string tudo() const { return (saida + "\n---\n" + erros).toStdString(); }
};

// Starts the tool, with no display of its own to use.
std::unique_ptr<QProcess> iniciar_publicar(const QStringList& argumentos) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.remove("QT_QPA_PLATFORM");
    ambiente.remove("DISPLAY");
    p->setProcessEnvironment(ambiente);
    p->start(PUBLICAR, argumentos);
    return p;
}

Execucao terminar(QProcess& p) {
    Execucao e;
    if (!p.waitForFinished(180000)) p.kill();
    p.waitForFinished();
    e.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    e.saida = QString::fromUtf8(p.readAllStandardOutput());
    e.erros = QString::fromUtf8(p.readAllStandardError());
    return e;
}

Execucao publicar(const QStringList& argumentos) {
    return terminar(*iniciar_publicar(argumentos));
}

// Several runs side by side: those that open the web engine mostly wait.
std::vector<Execucao> publicar_juntos(const std::vector<QStringList>& execucoes) {
    std::vector<std::unique_ptr<QProcess>> processos;
    for (const QStringList& a : execucoes) processos.push_back(iniciar_publicar(a));
    std::vector<Execucao> resultados;
    for (auto& p : processos) resultados.push_back(terminar(*p));
    return resultados;
}

// ---- What a release is made of ----

// A page that works: it defines toast, uses the bridge as it loads (which a page opened without
// it could not) and writes to its console, which is no error.
QByteArray pagina(const QString& versao, const QByteArray& script_extra = "") {
    return QStringLiteral(R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Gestão da clínica</title></head>
<body><p id="rodape">Versão %1</p>
<script>
function toast(texto) { document.getElementById('rodape').dataset.aviso = texto; }
torvelina.versao().then(function (v) { document.title = 'Gestão ' + v.app; });
console.error('só um aviso no console');
</script>%2</body></html>
)")
        .arg(versao, QString::fromUtf8(script_extra))
        .toUtf8();
}

QByteArray manifesto_json(const json& m) {
    return QByteArray::fromStdString(m.dump(2));
}

// Executables signed now by a code-signing certificate from a test authority, with osslsigncode.
struct Assinador {
    QTemporaryDir pasta;
    QString ca_pem;

    Assinador() {
        teste::rodar_openssl(
            pasta.path(),
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
             "-days", "2", "-utf8", "-subj", "/CN=Autoridade de Teste do Editor", "-addext",
             "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"});
        escrever(pasta.filePath("assinatura.ext"),
                 "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                 "extendedKeyUsage=codeSigning\n");
        ca_pem = pasta.filePath("ca.pem");
    }

    // EXECUTAVEL_MINIMO signed by a certificate for `nome`, at `destino`.
    void assinar(const QString& nome, const QString& destino) {
        const QString chave = QString::number(++n);
        teste::rodar_openssl(pasta.path(),
                             {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", chave + ".key",
                              "-out", chave + ".csr", "-utf8", "-subj", "/O=Teste/CN=" + nome});
        teste::rodar_openssl(pasta.path(), {"x509", "-req", "-in", chave + ".csr", "-CA", "ca.pem",
                                            "-CAkey", "ca.key", "-set_serial", chave, "-days", "2",
                                            "-extfile", "assinatura.ext", "-out", chave + ".pem"});
        escrever(pasta.filePath(chave + "-cadeia.pem"),
                 ler(pasta.filePath(chave + ".pem")) + ler(ca_pem));
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("osslsigncode", {"sign", "-certs", pasta.filePath(chave + "-cadeia.pem"), "-key",
                                 pasta.filePath(chave + ".key"), "-n", "Instalador de teste", "-in",
                                 EXECUTAVEL_MINIMO, "-out", destino});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            throw std::runtime_error("osslsigncode: " + p.readAll().toStdString());
    }

    int n = 0;
};

Assinador& assinador() {
    static Assinador a;
    return a;
}

// The roots the tool is told to trust (--autoridades): the test authority of the loopback
// server's https and the one that signs the installers.
QString autoridades_do_teste() {
    static QTemporaryDir pasta;
    static const QString arquivo = [] {
        const QString a = pasta.filePath("autoridades.pem");
        escrever(a, ler(teste::autoridade().ca_pem) + ler(assinador().ca_pem));
        return a;
    }();
    return arquivo;
}

const QString EDITOR = QString::fromUtf8(EDITOR_ASSINATURA);

// The key pair the clients of these releases carry (this build carries none): made once.
QString par_de_teste() {
    static QTemporaryDir pasta;
    static const bool feito = [] {
        criar_chaves(pasta.path());
        return true;
    }();
    (void)feito;
    return pasta.path();
}

// The publisher's folder for one release: the page, the notes, the installer, the manifest now
// online, the key.
struct Lancamento {
    QTemporaryDir pasta;
    QString caminho(const QString& nome) const { return pasta.filePath(nome); }

    Lancamento() {
        // Its own copy of the pair, for a release history of its own beside it.
        for (const char* arquivo : {"chave-editor.pem", "chave-publica.txt"})
            escrever(caminho(QStringLiteral("chaves/") + arquivo),
                     ler(QDir(par_de_teste()).filePath(arquivo)));
        QFile::setPermissions(caminho("chaves/chave-editor.pem"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        escrever(caminho("vandrelia-gestao.html"), pagina("1.5.0"));
        escrever(caminho("novidades.txt"), "Agenda mais rápida.\r\nRelatórios por médico.\r\n");
        escrever(caminho("atual.json"), manifesto_json({{"versao", "1.4.2"}}));
        // The manifest the publisher will overwrite: the one online, in the repository.
        escrever(caminho("versao.json"), ler(caminho("atual.json")));
    }

    QStringList argumentos(const QString& endereco_pagina =
                               "https://raw.githubusercontent.com/vandrelia/pub/main/"
                               "vandrelia-gestao.html") const {
        return {"preparar",
                "--versao",
                "1.5.0",
                "--pagina",
                caminho("vandrelia-gestao.html"),
                "--endereco-pagina",
                endereco_pagina,
                "--novidades",
                caminho("novidades.txt"),
                "--atual",
                caminho("atual.json"),
                "--chave",
                caminho("chaves/chave-editor.pem"),
                "--chave-publica",
                caminho("chaves/chave-publica.txt"),
                "--saida",
                caminho("versao.json")};
    }
};

// `argumentos` without the option `opcao` and its value.
QStringList sem(QStringList argumentos, const QString& opcao) {
    const qsizetype i = argumentos.indexOf(opcao);
    if (i >= 0) argumentos.remove(i, 2);
    return argumentos;
}

// `argumentos` with the value of `opcao` replaced by `valor`, or the option added.
QStringList com(QStringList argumentos, const QString& opcao, const QString& valor) {
    const qsizetype i = argumentos.indexOf(opcao);
    if (i >= 0)
        argumentos[i + 1] = valor;
    else
        argumentos << opcao << valor;
    return argumentos;
}

// ---- chave ----

TEST(Chave, ParDeChavesSoDoDonoNuncaSubstituidoEIgualAoDoOpenssl) {
    QTemporaryDir raiz;
    const QString pasta = raiz.filePath("chaves do editor");
    const Execucao e = publicar({"chave", pasta});
    ASSERT_EQ(e.status, 0) << e.tudo();
    const QString secreta = QDir(pasta).filePath("chave-editor.pem");
    const QString publica = QDir(pasta).filePath("chave-publica.txt");
    const QRegularExpressionMatch m =
        QRegularExpression("-DCHAVE_PUBLICA_PAGINA=([A-Za-z0-9+/]{43}=)\n").match(e.saida);
    ASSERT_TRUE(m.hasMatch()) << e.tudo();
    EXPECT_EQ(ler(publica), m.captured(1).toLatin1() + "\n");
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(secreta.toStdString()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    // A folder it made: the owner's alone.
    EXPECT_EQ(fs::status(pasta.toStdString()).permissions(), fs::perms::owner_all);
    // OpenSSL reads the secret key and finds the same public key the build takes.
    teste::rodar_openssl(pasta, {"pkey", "-in", secreta, "-pubout", "-outform", "DER", "-out",
                                 raiz.filePath("publica.der")});
    EXPECT_EQ(ler(raiz.filePath("publica.der")).right(32).toBase64(), m.captured(1).toLatin1());

    // Never again over an existing key, and nothing of the first pair changes.
    const QByteArray antes = ler(secreta);
    for (const QString& existente : {secreta, publica}) {
        SCOPED_TRACE(existente.toStdString());
        QTemporaryDir outra;
        QFile::copy(existente, outra.filePath(QFileInfo(existente).fileName()));
        const Execucao de_novo = publicar({"chave", outra.path()});
        EXPECT_EQ(de_novo.status, 1) << de_novo.tudo();
        ASSERT_EQ(de_novo.falhas().size(), 1) << de_novo.tudo();
        EXPECT_TRUE(de_novo.falhas()[0].contains("já existe: uma chave nunca é substituída"));
        EXPECT_EQ(QDir(outra.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
    EXPECT_EQ(publicar({"chave", pasta}).status, 1);
    EXPECT_EQ(ler(secreta), antes);

    // A key OpenSSL made (the steps published before this tool) serves as well.
    teste::rodar_openssl(raiz.path(), {"genpkey", "-algorithm", "ed25519", "-out", "openssl.pem"});
    teste::rodar_openssl(raiz.path(), {"pkey", "-in", "openssl.pem", "-pubout", "-outform", "DER",
                                       "-out", "openssl.der"});
    EXPECT_EQ(ChaveEditor::ler(raiz.filePath("openssl.pem")).publica_base64().toLatin1(),
              ler(raiz.filePath("openssl.der")).right(32).toBase64());

    // Inside a git working tree the secret would reach the code host.
    QTemporaryDir repositorio;
    QDir().mkpath(repositorio.filePath(".git"));
    const Execucao no_git = publicar({"chave", repositorio.filePath("chaves")});
    EXPECT_EQ(no_git.status, 1);
    ASSERT_EQ(no_git.falhas().size(), 1) << no_git.tudo();
    EXPECT_TRUE(no_git.falhas()[0].contains("dentro do repositório git")) << no_git.tudo();
    EXPECT_FALSE(QFileInfo::exists(repositorio.filePath("chaves")));
}

// ---- preparar: the publisher's mistakes ----

TEST(Preparar, ErrosDoEditorRecusadosComSuaLinhaENadaGravado) {
    const QString publica = QDir(par_de_teste()).filePath("chave-publica.txt");
    const QString secreta = QDir(par_de_teste()).filePath("chave-editor.pem");
    QTemporaryDir outras;
    ASSERT_EQ(publicar({"chave", outras.path()}).status, 0);

    struct Caso {
        const char* nome;
        std::function<QStringList(Lancamento&)> preparar;
        QString linha;  // what the one failure line holds
        int status = 1;
    };
    const std::vector<Caso> casos = {
        {"marcador de outra versao",
         [](Lancamento& l) {
             escrever(l.caminho("vandrelia-gestao.html"), pagina("1.4.3"));
             return l.argumentos();
         },
         "não tem o marcador \"Versão 1.5.0\" (ela diz \"Versão 1.4.3\")"},
        {"marcador sem acento",
         [](Lancamento& l) {
             escrever(l.caminho("vandrelia-gestao.html"),
                      pagina("1.5.0").replace("Versão 1.5.0", "Vers&atilde;o 1.5.0"));
             return l.argumentos();
         },
         "(ela tem \"Vers&atilde;o 1.5.0\", que os clientes não reconhecem"},
        {"versao que nao e mais nova",
         [](Lancamento& l) {
             escrever(l.caminho("atual.json"), manifesto_json({{"versao", "v1.5.0"}}));
             return l.argumentos();
         },
         "a versão 1.5.0 não é mais nova que a publicada agora (1.5.0) na comparação dos clientes, "
         "e nenhum deles a receberia; use uma maior, como 1.5.1"},
        {"versao menor pelo prefixo",
         [](Lancamento& l) {
             escrever(l.caminho("atual.json"), manifesto_json({{"versao", "1.5.0"}}));
             escrever(l.caminho("vandrelia-gestao.html"), pagina("1.5"));
             return com(l.argumentos(), "--versao", "1.5");
         },
         "a versão 1.5 não é mais nova que a publicada agora (1.5.0)"},
        {"versao sem numero",
         [](Lancamento& l) {
             escrever(l.caminho("vandrelia-gestao.html"), pagina("beta"));
             return com(l.argumentos(), "--versao", "beta");
         },
         "a versão \"beta\" não tem número"},
        {"versao com espaco",
         [](Lancamento& l) {
             escrever(l.caminho("vandrelia-gestao.html"), pagina("1.5.0 "));
             return com(l.argumentos(), "--versao", "1.5.0 ");
         },
         "a versão \"1.5.0 \" tem espaços ou quebras de linha"},
        {"novidades de 601 pontos de codigo",
         [](Lancamento& l) {
             // 601 code points, 602 bytes of UTF-8 and 601 UTF-16 units with a supplementary one.
             escrever(l.caminho("novidades.txt"),
                      QString(599, QChar(u'a')).toUtf8() + "ç\xF0\x9F\x98\x80");
             return l.argumentos();
         },
         "as novidades têm 601 caracteres e os clientes mostram só os 600 primeiros"},
        {"novidades em UTF-16",
         [](Lancamento& l) {
             QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
             escrever(l.caminho("novidades.txt"), utf16(QStringLiteral("Agenda mais rápida")));
             return l.argumentos();
         },
         "está em UTF-16LE; salve o arquivo como UTF-8"},
        {"pagina em Latin-1",
         [](Lancamento& l) {
             escrever(l.caminho("vandrelia-gestao.html"),
                      "<html>\n<p>Vers\xE3o 1.5.0</p>\n<script>function toast(t) {}</script>");
             return l.argumentos();
         },
         "tem bytes que não são UTF-8 (linha 2)"},
        {"endereco http",
         [](Lancamento& l) {
             return l.argumentos("http://vandrelia.exemplo/vandrelia-gestao.html");
         },
         "não é https: os clientes só baixam de endereços https"},
        {"endereco da pagina do GitHub",
         [](Lancamento& l) {
             return l.argumentos(
                 "https://github.com/vandrelia/pub/blob/main/site/vandrelia-gestao.html");
         },
         "use o endereço do arquivo puro: "
         "https://raw.githubusercontent.com/vandrelia/pub/main/site/vandrelia-gestao.html"},
        {"enderecos trocados",
         [](Lancamento& l) {
             assinador().assinar(EDITOR, l.caminho("instalador.exe"));
             return com(com(com(l.argumentos("https://vandrelia.exemplo/Instalador_1.5.0.exe"),
                                "--instalador", l.caminho("instalador.exe")),
                            "--endereco-instalador", "https://vandrelia.exemplo/gestao.html"),
                        "--autoridades", assinador().ca_pem);
         },
         "o endereço da página termina em .exe e o do instalador em .html: estão trocados?"},
        {"chave publica no lugar da secreta",
         [publica](Lancamento& l) { return com(l.argumentos(), "--chave", publica); },
         "é uma chave pública; passe a chave secreta (chave-editor.pem)"},
        {"preparar de novo sobre o manifesto ja preparado",
         [](Lancamento& l) {
             escrever(l.caminho("versao.json"), manifesto_json({{"versao", "1.5.0"}}));
             return com(l.argumentos(), "--atual", l.caminho("versao.json"));
         },
         "use uma maior, como 1.5.1 (ou, se "},
        {"instalador que nao e executavel",
         [](Lancamento& l) {
             escrever(l.caminho("instalador.exe"), "MZ não sou um programa");
             return com(com(l.argumentos(), "--instalador", l.caminho("instalador.exe")),
                        "--endereco-instalador", "https://vandrelia.exemplo/instalador.exe");
         },
         "seria recusado pelos clientes: não é um executável do Windows"},
        {"instalador sem assinatura",
         [](Lancamento& l) {
             QFile::copy(EXECUTAVEL_MINIMO, l.caminho("instalador.exe"));
             return com(com(l.argumentos(), "--instalador", l.caminho("instalador.exe")),
                        "--endereco-instalador", "https://vandrelia.exemplo/instalador.exe");
         },
         "seria recusado pelos clientes: o arquivo não tem assinatura digital"},
        {"instalador assinado por um nome quase igual",
         [](Lancamento& l) {
             // A space after the name: Windows compares the whole name, as the build has it.
             assinador().assinar(EDITOR + " ", l.caminho("instalador.exe"));
             return com(com(com(l.argumentos(), "--instalador", l.caminho("instalador.exe")),
                            "--endereco-instalador", "https://vandrelia.exemplo/instalador.exe"),
                        "--autoridades", assinador().ca_pem);
         },
         "foi assinado por \"" + EDITOR + " \", não por \"" + EDITOR + "\""},
        {"instalador assinado por outro nome",
         [](Lancamento& l) {
             assinador().assinar("Outra Editora Ltda", l.caminho("instalador.exe"));
             return com(com(com(l.argumentos(), "--instalador", l.caminho("instalador.exe")),
                            "--endereco-instalador", "https://vandrelia.exemplo/instalador.exe"),
                        "--autoridades", assinador().ca_pem);
         },
         "foi assinado por \"Outra Editora Ltda\", não por \"" + EDITOR + "\""},
        {"instalador alterado depois de assinado",
         [](Lancamento& l) {
             assinador().assinar(EDITOR, l.caminho("instalador.exe"));
             QFile f(l.caminho("instalador.exe"));
             f.open(QIODevice::ReadWrite);
             f.seek(f.size() / 3);
             const char c = f.peek(1)[0];
             f.write(QByteArray(1, char(c ^ 0x20)));
             f.close();
             return com(com(com(l.argumentos(), "--instalador", l.caminho("instalador.exe")),
                            "--endereco-instalador", "https://vandrelia.exemplo/instalador.exe"),
                        "--autoridades", assinador().ca_pem);
         },
         "alterado depois de assinado"},
        {"instalador de uma autoridade em que nao se confia",
         [](Lancamento& l) {
             assinador().assinar(EDITOR, l.caminho("instalador.exe"));
             return com(com(l.argumentos(), "--instalador", l.caminho("instalador.exe")),
                        "--endereco-instalador", "https://vandrelia.exemplo/instalador.exe");
         },
         "a assinatura digital não é válida ou não é confiável"},
        {"chave secreta na pasta da versao",
         [secreta](Lancamento& l) {
             QFile::copy(secreta, l.caminho("chave-editor.pem"));
             return com(l.argumentos(), "--chave", l.caminho("chave-editor.pem"));
         },
         "fica na pasta da página, que vai ser publicada"},
        {"chave secreta dentro de um repositorio git",
         [secreta](Lancamento& l) {
             QDir().mkpath(l.caminho("codigo/.git"));
             QDir().mkpath(l.caminho("codigo/chaves"));
             QFile::copy(secreta, l.caminho("codigo/chaves/chave-editor.pem"));
             return com(l.argumentos(), "--chave", l.caminho("codigo/chaves/chave-editor.pem"));
         },
         "fica dentro do repositório git"},
        {"chave secreta como novidades",
         [secreta](Lancamento& l) {
             return com(com(l.argumentos(), "--chave", secreta), "--novidades", secreta);
         },
         "as novidades têm uma chave secreta"},
        {"versao entre aspas",
         [](Lancamento& l) {
             escrever(l.caminho("vandrelia-gestao.html"), pagina("\"1.5.0\""));
             return com(l.argumentos(), "--versao", "\"1.5.0\"");
         },
         "que não cabe no nome do instalador que os clientes gravam"},
        {"manifesto atual que nao e JSON",
         [](Lancamento& l) {
             escrever(l.caminho("atual.json"), "versao: 1.4.2");
             return l.argumentos();
         },
         "não foi possível ler o manifesto publicado agora"},
        {"saida sobre a pagina",
         [](Lancamento& l) {
             return com(l.argumentos(), "--saida", l.caminho("vandrelia-gestao.html"));
         },
         "é um dos arquivos da versão e seria apagado"},
        {"saida numa pasta que nao existe",
         [](Lancamento& l) {
             return com(l.argumentos(), "--saida", l.caminho("publicacao/versao.json"));
         },
         "não existe; crie-a ou escolha outra"},
        {"pagina que nao existe",
         [](Lancamento& l) { return com(l.argumentos(), "--pagina", l.caminho("pagina.html")); },
         "pagina.html: o arquivo não existe; confira o caminho"},
        // The key the clients carry: a page signed with another never reaches them.
        {"sem a chave publica num build sem ela",
         [](Lancamento& l) { return sem(l.argumentos(), "--chave-publica"); },
         "preparar precisa de --chave-publica: este build não tem a chave que as clínicas "
         "carregam",
         2},
        {"assinada com a chave de outro par",
         [&outras](Lancamento& l) {
             return com(l.argumentos(), "--chave", outras.filePath("chave-editor.pem"));
         },
         "não é a que as clínicas carregam (a pública dela é "},
        {"sem chave secreta", [](Lancamento& l) { return sem(l.argumentos(), "--chave"); },
         "as clínicas só instalam páginas assinadas com a chave que carregam"},
        {"chave secreta como a publica",
         [secreta](Lancamento& l) { return com(l.argumentos(), "--chave-publica", secreta); },
         "é a chave secreta; a pública é o texto de chave-publica.txt, na mesma pasta"},
        {"chave publica que nao e chave",
         [](Lancamento& l) { return com(l.argumentos(), "--chave-publica", "chave-publica"); },
         "\"chave-publica\" não é uma chave pública de página (32 bytes em base64"},
        // Mistyped commands: a line, and status 2.
        {"opcao com acento",
         [](Lancamento& l) {
             QStringList a = l.argumentos();
             a[a.indexOf("--versao")] = "--versão";
             return a;
         },
         "opção desconhecida \"--versão\"; preparar aceita --versao, --pagina", 2},
        {"opcao repetida",
         [](Lancamento& l) {
             return l.argumentos() << "--versao"
                                   << "1.6.0";
         },
         "a opção --versao foi dada duas vezes", 2},
        {"sem saida",
         [](Lancamento& l) { return l.argumentos().mid(0, l.argumentos().size() - 2); },
         "preparar precisa de --saida", 2},
        {"instalador sem endereco",
         [](Lancamento& l) { return com(l.argumentos(), "--instalador", EXECUTAVEL_MINIMO); },
         "--instalador precisa de --endereco-instalador", 2},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Lancamento l;
        const QStringList argumentos = caso.preparar(l);
        const QByteArray antes = ler(l.caminho("versao.json"));
        const QStringList arquivos_antes = QDir(l.pasta.path()).entryList(QDir::Files);
        const Execucao e = publicar(argumentos);
        EXPECT_EQ(e.status, caso.status) << e.tudo();
        ASSERT_EQ(e.falhas().size(), 1) << e.tudo();
        EXPECT_TRUE(e.falhas()[0].contains(caso.linha)) << e.tudo();
        EXPECT_EQ(ler(l.caminho("versao.json")), antes);
        EXPECT_EQ(QDir(l.pasta.path()).entryList(QDir::Files), arquivos_antes);
    }
}

// A build whose clients demand signed pages judges the key, before the page is ever opened.
TEST(Preparar, ChaveDoBuildExigida) {
    QTemporaryDir chaves, outras;
    ASSERT_EQ(publicar({"chave", chaves.path()}).status, 0);
    ASSERT_EQ(publicar({"chave", outras.path()}).status, 0);
    Construcao construcao = Construcao::deste_build();
    construcao.chave_publica =
        QString::fromLatin1(ler(chaves.filePath("chave-publica.txt"))).trimmed();
    struct {
        const char* nome;
        QString chave;
        QString linha;
    } casos[] = {
        {"sem chave", "", "as clínicas só instalam páginas assinadas com a chave que carregam"},
        {"chave de outro build", outras.filePath("chave-editor.pem"),
         "não é a que as clínicas carregam (a pública dela é "},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Lancamento l;
        PedidoPreparar p;
        p.versao = "1.5.0";
        p.pagina = l.caminho("vandrelia-gestao.html");
        p.endereco_pagina = "https://vandrelia.exemplo/vandrelia-gestao.html";
        p.atual = l.caminho("atual.json");
        p.saida = l.caminho("versao.json");
        p.chave = caso.chave;
        const QByteArray antes = ler(p.saida);
        std::ostringstream saida, erros;
        Relato relato(saida, erros);
        EXPECT_EQ(preparar(p, construcao, relato), 1);
        EXPECT_EQ(relato.falhas(), 1) << erros.str();
        EXPECT_TRUE(QString::fromStdString(erros.str()).contains(caso.linha)) << erros.str();
        EXPECT_EQ(ler(p.saida), antes);
    }
}

// The manifest online as the clients find it at the address: one they cannot read (not JSON,
// past their size limit) they ignore, so the release is the first they take from there and is
// prepared with a warning that says so (nothing else would ever replace it); a server that
// fails tells nothing of what the clients have, and is a failure.
TEST(Preparar, ManifestoPublicadoQueOsClientesNaoLeem) {
    ServidorHttps servidor;
    struct Caso {
        const char* nome;
        QByteArray caminho;
        Resposta resposta;
        QString linha;  // the warning when accepted, else the one failure
        int status;
    };
    const std::vector<Caso> casos = {
        {"texto que nao e JSON", "/texto.json", Resposta::texto("versao: 1.4.2"),
         "os clientes não o leem", 0},
        {"maior que o limite dos clientes", "/grande.json",
         Resposta::texto("{\"versao\": \"1.4.2\", \"novidades\": \"" + QByteArray(2 << 20, 'x') +
                         "\"}"),
         "os clientes não o leem", 0},
        {"erro do servidor", "/erro.json", Resposta::texto("falhou", 500),
         "não foi possível ler o manifesto publicado agora", 1},
    };
    std::vector<std::unique_ptr<Lancamento>> lancamentos;
    std::vector<QStringList> execucoes;
    for (const Caso& caso : casos) {
        servidor.rota(caso.caminho, caso.resposta);
        auto l = std::make_unique<Lancamento>();
        execucoes.push_back(com(com(l->argumentos(), "--atual", servidor.endereco(caso.caminho)),
                                "--autoridades", autoridades_do_teste()));
        lancamentos.push_back(std::move(l));
    }
    const std::vector<Execucao> resultados = publicar_juntos(execucoes);
    for (size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(casos[i].nome);
        const Execucao& e = resultados[i];
        const Lancamento& l = *lancamentos[i];
        EXPECT_EQ(e.status, casos[i].status) << e.tudo();
        if (casos[i].status == 0) {
            EXPECT_TRUE(e.falhas().isEmpty()) << e.tudo();
            EXPECT_TRUE(e.erros.contains("aviso: ") && e.erros.contains(casos[i].linha))
                << e.tudo();
            EXPECT_EQ(json::parse(ler(l.caminho("versao.json")).toStdString())["versao"], "1.5.0");
        } else {
            ASSERT_EQ(e.falhas().size(), 1) << e.tudo();
            EXPECT_TRUE(e.falhas()[0].contains(casos[i].linha)) << e.tudo();
            EXPECT_EQ(ler(l.caminho("versao.json")), ler(l.caminho("atual.json")));
        }
    }
}

// ---- preparar: the page in the program's web engine ----

// The agenda as a release drew it once `item.nome` became `item.paciente.toUpperCase()`: with no
// data the loop never runs; with the clinic's data it throws, and the agenda shows nothing.
const QByteArray AGENDA_QUEBRADA =
    "<ul id=\"agenda\"></ul><script>"
    "const agenda = JSON.parse(localStorage.getItem('agenda') || '[]');"
    "document.getElementById('agenda').innerHTML ="
    "  agenda.map(function (item) { return '<li>' + item.paciente.toUpperCase(); }).join('');"
    "</script>";
// A page drawn whole from its data, which draws nothing for data of another shape.
const QByteArray DESENHADA_DOS_DADOS =
    "<script>const agenda = JSON.parse(localStorage.getItem('agenda') || 'null');"
    "if (agenda) document.body.innerHTML = agenda.filter(function (i) { return i.medico; })"
    "  .map(function (i) { return '<p>' + i.nome + '</p>'; }).join('');"
    "toast = function (texto) { document.title = texto; };</script>";
const QByteArray DADOS_DA_CLINICA =
    R"({"agenda": "[{\"nome\": \"Maria José\", \"hora\": \"08:30\"}]", "usuario": {"nome": "ana"}})";

TEST(Preparar, PaginaAbertaNoNavegadorDoPrograma) {
    struct Caso {
        const char* nome;
        QByteArray pagina;
        QString linha;       // the failure, "" when accepted
        QByteArray dados{};  // the publisher's copy of real data (--dados), when given
    };
    const std::vector<Caso> casos = {
        {"pagina que funciona", pagina("1.5.0"), ""},
        {"erro ao carregar", pagina("1.5.0", "<script>\nagenda.abrir();\n</script>"),
         "nos primeiros 5 segundos: Uncaught ReferenceError: agenda is not defined (linha "},
        {"erro dois segundos depois",
         pagina("1.5.0", "<script>setTimeout(function () { null.x; }, 2000);</script>"),
         "Uncaught TypeError: Cannot read properties of null"},
        {"promessa rejeitada sem tratamento",
         pagina("1.5.0", "<script>Promise.reject(new Error('sem banco'));</script>"),
         "Uncaught (in promise) Error: sem banco"},
        {"sem toast",
         QByteArray(pagina("1.5.0")).replace("function toast(texto)", "function aviso(texto)"),
         "não define a função global toast(texto)"},
        {"toast que falha",
         QByteArray(pagina("1.5.0"))
             .replace("function toast(texto) {", "function toast(texto) { texto.naoExiste();"),
         "toast(texto) lança um erro quando o programa a chama: TypeError"},
        {"script num arquivo ao lado", pagina("1.5.0", "<script src=\"js/agenda.js\"></script>"),
         "a página usa o arquivo \"js/agenda.js\", que não chega aos clientes"},
        {"imagem da web", pagina("1.5.0", "<img src=\"https://vandrelia.exemplo/logo.png\">"),
         "a página busca https://vandrelia.exemplo/logo.png, e o programa não deixa"},
        {"pagina que se declara em outra codificacao",
         QByteArray(pagina("1.5.0"))
             .replace("<meta charset=\"utf-8\">", "<meta charset=\"iso-8859-1\">"),
         "é lida pelo navegador do programa como windows-1252, e não como UTF-8"},
        {"pagina sem codificacao declarada e acentos so depois de muito texto",
         QByteArray(pagina("1.5.0"))
             .replace("<meta charset=\"utf-8\">", "<style>" + QByteArray(300000, ' ') + "</style>"),
         "é lida pelo navegador do programa como windows-1252, e não como UTF-8"},
        {"pagina que nunca responde",
         pagina("1.5.0", "<script>setTimeout(function () { for (;;) {} }, 1000);</script>"),
         "a página não respondeu depois de 5 segundos"},
        {"agenda quebrada sem dados", pagina("1.5.0", AGENDA_QUEBRADA), ""},
        {"agenda quebrada com os dados da clinica", pagina("1.5.0", AGENDA_QUEBRADA),
         "dados.json) lança um erro de script que ninguém trata nos primeiros 5 segundos: "
         "Uncaught TypeError: Cannot read properties of undefined (reading 'toUpperCase')",
         DADOS_DA_CLINICA},
        {"agenda que funciona com os dados da clinica", pagina("1.5.0"), "", DADOS_DA_CLINICA},
        {"pagina em branco com os dados da clinica", pagina("1.5.0", DESENHADA_DOS_DADOS),
         "dados.json) ficou em branco: nenhum texto à vista depois de 5 segundos",
         DADOS_DA_CLINICA},
        {"dados que nao sao JSON", pagina("1.5.0"), "não são JSON", "agenda=[...]"},
        {"dados que nao sao um objeto", pagina("1.5.0"), "não são um objeto JSON de chave e valor",
         "[{\"nome\": \"Maria\"}]"},
    };
    std::vector<std::unique_ptr<Lancamento>> lancamentos;
    std::vector<QStringList> execucoes;
    for (const Caso& caso : casos) {
        auto l = std::make_unique<Lancamento>();
        escrever(l->caminho("vandrelia-gestao.html"), caso.pagina);
        execucoes.push_back(l->argumentos());
        if (!caso.dados.isEmpty()) {
            escrever(l->caminho("dados.json"), caso.dados);
            execucoes.back() << "--dados" << l->caminho("dados.json");
        }
        lancamentos.push_back(std::move(l));
    }
    const std::vector<Execucao> resultados = publicar_juntos(execucoes);
    for (size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(casos[i].nome);
        const Execucao& e = resultados[i];
        const Lancamento& l = *lancamentos[i];
        if (casos[i].linha.isEmpty()) {
            EXPECT_EQ(e.status, 0) << e.tudo();
            EXPECT_TRUE(e.falhas().isEmpty()) << e.tudo();
            EXPECT_EQ(json::parse(ler(l.caminho("versao.json")).toStdString())["versao"], "1.5.0");
            continue;
        }
        EXPECT_EQ(e.status, 1) << e.tudo();
        ASSERT_EQ(e.falhas().size(), 1) << e.tudo();
        EXPECT_TRUE(e.falhas()[0].contains(casos[i].linha)) << e.tudo();
        EXPECT_EQ(ler(l.caminho("versao.json")), ler(l.caminho("atual.json")));
    }
}

// ---- From preparar to the clients: the program's own updater installs what it prepared ----

// The question as preparar shows it, between its rules of dashes, after `titulo`.
QString pergunta_mostrada(const QString& saida, const QString& titulo) {
    const QString regua = QString(60, '-') + "\n";
    const qsizetype inicio = saida.indexOf(regua, saida.indexOf(titulo));
    const qsizetype fim = saida.indexOf(regua, inicio + regua.size());
    if (titulo.isEmpty() || inicio < 0 || fim < 0) return "<ausente>";
    return saida.mid(inicio + regua.size(), fim - inicio - regua.size() - 1);
}

TEST(Publicacao, PaginaPreparadaInstaladaPeloAtualizadorDoPrograma) {
    ServidorHttps servidor;
    QTemporaryDir chaves;
    const Execucao chave = publicar({"chave", chaves.path()});
    ASSERT_EQ(chave.status, 0) << chave.tudo();
    const QString publica =
        QString::fromLatin1(ler(chaves.filePath("chave-publica.txt"))).trimmed();

    // The release: notes of exactly 600 code points, the longest the question shows whole.
    Lancamento l;
    const QString notas =
        "Agenda mais rápida; relatórios por médico. " + QString(600 - 43, QChar(u'é'));
    ASSERT_EQ(notas.toUcs4().size(), 600);
    escrever(l.caminho("novidades.txt"), "\xEF\xBB\xBF" + notas.toUtf8() + "\r\n");
    assinador().assinar(EDITOR, l.caminho("instalador.exe"));
    servidor.rota("/versao.json", Resposta::texto(manifesto_json({{"versao", "1.4.2"}})));
    QStringList argumentos =
        com(com(com(com(l.argumentos(servidor.endereco("/vandrelia-gestao.html")), "--chave",
                        chaves.filePath("chave-editor.pem")),
                    "--chave-publica", chaves.filePath("chave-publica.txt")),
                "--atual", servidor.endereco("/versao.json")),
            "--instalador", l.caminho("instalador.exe"));
    argumentos << "--endereco-instalador" << servidor.endereco("/instalador.exe") << "--autoridades"
               << autoridades_do_teste();
    const Execucao e = publicar(argumentos);
    ASSERT_EQ(e.status, 0) << e.tudo();
    EXPECT_TRUE(e.falhas().isEmpty()) << e.tudo();

    // The manifest: UTF-8 without a byte-order mark, its keys in their order, notes unescaped.
    const QByteArray manifesto = ler(l.caminho("versao.json"));
    EXPECT_TRUE(
        manifesto.startsWith("{\n  \"versao\": \"1.5.0\",\n  \"novidades\": \"Agenda mais "
                             "rápida;"))
        << manifesto.toStdString();
    EXPECT_TRUE(manifesto.endsWith("}\n"));
    const json m = json::parse(manifesto.toStdString());
    std::vector<std::string> chaves_do_manifesto;
    for (const auto& [k, v] : m.items()) chaves_do_manifesto.push_back(k);
    EXPECT_EQ(chaves_do_manifesto, (std::vector<std::string>{"versao", "novidades", "html",
                                                             "assinatura_html", "instalador"}));
    EXPECT_EQ(m["novidades"], notas.toStdString());
    // The signature is the one OpenSSL makes with the same key file (the steps
    // published before the tool).
    teste::rodar_openssl(
        l.pasta.path(),
        {"pkeyutl", "-sign", "-inkey", chaves.filePath("chave-editor.pem"), "-rawin", "-in",
         l.caminho("vandrelia-gestao.html"), "-out", l.caminho("assinatura.bin")});
    EXPECT_EQ(m["assinatura_html"], ler(l.caminho("assinatura.bin")).toBase64().toStdString());

    // What preparar says a client will see.
    const QString pergunta_pagina = pergunta_mostrada(e.saida, "no macOS, no Linux");
    const QString pergunta_instalador = pergunta_mostrada(e.saida, "com o programa do instalador");
    EXPECT_EQ(pergunta_pagina, "A versão 1.5.0 do Torvelina está disponível.\n\nNovidades:\n" +
                                   notas + "\n\nAtualizar agora?");
    EXPECT_TRUE(
        pergunta_instalador.endsWith("Atualizar agora? O programa vai fechar e abrir de "
                                     "novo sozinho."))
        << e.tudo();
    EXPECT_TRUE(e.saida.contains("  Windows, programa do instalador: baixa o instalador e o abre"));
    EXPECT_TRUE(e.saida.contains("  Linux: baixa a página e a troca no lugar"));
    const QString programa = QString::fromUtf8(VERSAO);
    EXPECT_TRUE(e.saida.contains("  programa " + programa +
                                 " (o deste build), página 1.4.2 (a publicada agora): recebe"))
        << e.tudo();
    EXPECT_TRUE(e.saida.contains("  programa " + programa +
                                 " (o deste build), página 1.5.0 (esta): não recebe"))
        << e.tudo();

    // Published as preparar says, the program's updater asks exactly that and installs the page.
    servidor.rota("/vandrelia-gestao.html",
                  Resposta::texto(ler(l.caminho("vandrelia-gestao.html"))));
    servidor.rota("/instalador.exe", Resposta::texto(ler(l.caminho("instalador.exe"))));
    servidor.rota("/versao.json", Resposta::texto(manifesto));
    {
        PastasTemporarias pastas_do_cliente;
        reiniciar_encerramento();
        escrever(caminho_pagina_instalada(), pagina("1.4.2"));
        definir_versao_html("1.4.2");
        teste::JanelaRoteirizada janela;
        AmbienteAtualizacao ambiente{servidor.endereco("/versao.json"),
                                     std::chrono::milliseconds(0),
                                     false,
                                     Sistema::Outro,
                                     pastas_do_cliente.raiz.filePath("tmp"),
                                     Instalador{},
                                     publica};
        std::thread([&] { verificar_atualizacoes_com(janela.janela(), ambiente); }).join();
        ASSERT_EQ(janela.perguntas.size(), 1u);
        EXPECT_EQ(janela.perguntas[0].second, pergunta_pagina);
        EXPECT_TRUE(janela.scripts.empty()) << janela.scripts[0].toStdString();
        EXPECT_EQ(ler(caminho_pagina_instalada()), ler(l.caminho("vandrelia-gestao.html")));
        EXPECT_EQ(ler_info()["html"], "1.5.0");
        EXPECT_EQ(janela.carregados,
                  std::vector<QUrl>{QUrl::fromLocalFile(caminho_pagina_instalada())});
    }

    // And conferir finds on the server what preparar made.
    const Execucao c =
        publicar({"conferir", servidor.endereco("/versao.json"), "--manifesto",
                  l.caminho("versao.json"), "--chave-publica", chaves.filePath("chave-publica.txt"),
                  "--autoridades", autoridades_do_teste()});
    EXPECT_EQ(c.status, 0) << c.tudo();
    EXPECT_TRUE(c.saida.contains("Tudo confere: os clientes vão receber a versão 1.5.0."))
        << c.tudo();
}

// ---- conferir: what the server really delivers ----

TEST(Conferir, OQueOServidorEntrega) {
    QTemporaryDir chaves;
    ASSERT_EQ(publicar({"chave", chaves.path()}).status, 0);
    // The release as preparar made it, signed.
    Lancamento l;
    ServidorHttps servidor;
    const QByteArray nova = ler(l.caminho("vandrelia-gestao.html"));
    teste::rodar_openssl(
        l.pasta.path(),
        {"pkeyutl", "-sign", "-inkey", chaves.filePath("chave-editor.pem"), "-rawin", "-in",
         l.caminho("vandrelia-gestao.html"), "-out", l.caminho("assinatura.bin")});
    const std::string assinatura = ler(l.caminho("assinatura.bin")).toBase64().toStdString();
    assinador().assinar(EDITOR, l.caminho("instalador.exe"));
    assinador().assinar("Outra Editora Ltda", l.caminho("outro.exe"));
    const json preparado = {{"versao", "1.5.0"},
                            {"html", servidor.endereco("/vandrelia-gestao.html").toStdString()},
                            {"assinatura_html", assinatura},
                            {"instalador", servidor.endereco("/instalador.exe").toStdString()}};
    escrever(l.caminho("versao.json"), manifesto_json(preparado));

    // GitHub's raw files: kept five minutes, this copy already two minutes old.
    Resposta anterior = Resposta::texto(pagina("1.4.2"));
    anterior.cabecalhos = {{"Cache-Control", "max-age=300"}, {"Age", "120"}};
    const json manifesto_anterior = {
        {"versao", "1.4.2"}, {"html", servidor.endereco("/vandrelia-gestao.html").toStdString()}};
    // A CDN that keeps its copies 90 seconds, this one 20 seconds old.
    Resposta manifesto_em_cache = Resposta::texto(manifesto_json(manifesto_anterior));
    manifesto_em_cache.cabecalhos = {{"Cache-Control", "public, max-age=90"}, {"Age", "20"}};
    QTemporaryDir outras;
    ASSERT_EQ(publicar({"chave", outras.path()}).status, 0);
    teste::rodar_openssl(
        l.pasta.path(),
        {"pkeyutl", "-sign", "-inkey", outras.filePath("chave-editor.pem"), "-rawin", "-in",
         l.caminho("vandrelia-gestao.html"), "-out", l.caminho("outra-assinatura.bin")});
    json de_outra_chave = preparado;
    de_outra_chave["assinatura_html"] =
        ler(l.caminho("outra-assinatura.bin")).toBase64().toStdString();
    ServidorHttps vencido(teste::Certificado::Vencido);
    struct Caso {
        const char* nome;
        json manifesto;
        Resposta pagina;
        QByteArray instalador;
        int status;
        QStringList linhas;         // in the output, or the one failure line when status is 1
        bool com_manifesto = true;  // conferir given --manifesto
        std::optional<Resposta> resposta_manifesto = std::nullopt;  // else the manifest, plainly
        QString endereco = QString();  // the manifest's; "" for the server's /versao.json
    };
    const std::vector<Caso> casos = {
        {"tudo certo",
         preparado,
         Resposta::texto(nova),
         ler(l.caminho("instalador.exe")),
         0,
         {"Tudo confere: os clientes vão receber a versão 1.5.0."}},
        {"pagina anterior ainda no servidor",
         preparado,
         anterior,
         ler(l.caminho("instalador.exe")),
         75,
         {"O servidor ainda entrega a página anterior (ela diz \"Versão 1.4.2\"; o manifesto "
          "anuncia 1.5.0).",
          "Se a nova já foi publicada: servidores de código guardam cópias dos arquivos por alguns "
          "minutos; espere 3 minutos e rode conferir de novo."}},
        {"manifesto anterior ainda no servidor",
         {{"versao", "1.4.2"}},
         Resposta::texto(nova),
         ler(l.caminho("instalador.exe")),
         75,
         {"O servidor ainda entrega o manifesto anterior (versão 1.4.2; o preparado é a 1.5.0). Se "
          "o novo já foi publicado: servidores de código guardam cópias por alguns minutos; "
          "espere 5 minutos e rode conferir de novo."}},
        {"manifesto anterior no cache de um servidor que diz por quanto tempo",
         manifesto_anterior,
         Resposta::texto(nova),
         ler(l.caminho("instalador.exe")),
         75,
         {"O servidor ainda entrega o manifesto anterior (versão 1.4.2; o preparado é a 1.5.0). Se "
          "o novo já foi publicado: servidores de código guardam cópias por alguns minutos; "
          "espere 2 minutos e rode conferir de novo."},
         true,
         manifesto_em_cache},
        {"manifesto anterior sem --manifesto: a pagina ja e a nova",
         manifesto_anterior,
         Resposta::texto(nova),
         ler(l.caminho("instalador.exe")),
         75,
         {"O servidor ainda entrega o manifesto anterior (ele anuncia 1.4.2; a página já diz "
          "\"Versão 1.5.0\").",
          "Se a nova já foi publicada: servidores de código guardam cópias dos arquivos por alguns "
          "minutos; espere 2 minutos e rode conferir de novo."},
         false,
         manifesto_em_cache},
        {"pagina assinada com a chave de outro par",
         de_outra_chave,
         Resposta::texto(nova),
         ler(l.caminho("instalador.exe")),
         1,
         {"a nova página foi recusada: a assinatura não confere com a página"},
         false},
        {"certificado vencido",
         preparado,
         Resposta::texto(nova),
         ler(l.caminho("instalador.exe")),
         1,
         {"o certificado de segurança de 127.0.0.1 venceu em 01/02/2020 (a data deste computador "
          "é "},
         false,
         std::nullopt,
         vencido.endereco("/versao.json")},
        {"assinatura de outros bytes",
         preparado,
         Resposta::texto(QByteArray(nova).replace("\n", "\r\n")),
         ler(l.caminho("instalador.exe")),
         1,
         {"a nova página foi recusada: a assinatura não confere com a página"}},
        {"instalador de outro editor",
         preparado,
         Resposta::texto(nova),
         ler(l.caminho("outro.exe")),
         1,
         {"os clientes recusariam o instalador entregue por " +
          servidor.endereco("/instalador.exe") + ": foi assinado por \"Outra Editora Ltda\""}},
    };
    vencido.rota("/versao.json", Resposta::texto(manifesto_json(preparado)));
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        servidor.rota("/versao.json", caso.resposta_manifesto.value_or(
                                          Resposta::texto(manifesto_json(caso.manifesto))));
        servidor.rota("/vandrelia-gestao.html", caso.pagina);
        servidor.rota("/instalador.exe", Resposta::texto(caso.instalador));
        const auto pedidos_antes = servidor.pedidos().size();
        QStringList argumentos = {
            "conferir",
            caso.endereco.isEmpty() ? servidor.endereco("/versao.json") : caso.endereco,
            "--chave-publica",
            chaves.filePath("chave-publica.txt"),
            "--autoridades",
            autoridades_do_teste()};
        if (caso.com_manifesto) argumentos << "--manifesto" << l.caminho("versao.json");
        const Execucao e = publicar(argumentos);
        EXPECT_EQ(e.status, caso.status) << e.tudo();
        if (caso.status == 1) {
            ASSERT_EQ(e.falhas().size(), 1) << e.tudo();
            EXPECT_TRUE(e.falhas()[0].contains(caso.linhas.at(0))) << e.tudo();
            // A refused certificate is no wrong address.
            EXPECT_FALSE(e.falhas()[0].contains("confira o endereço")) << e.tudo();
        } else {
            EXPECT_TRUE(e.falhas().isEmpty()) << e.tudo();
            for (const QString& linha : caso.linhas)
                EXPECT_TRUE(e.saida.split('\n').contains(linha)) << e.tudo();
        }
        if (!caso.endereco.isEmpty()) continue;
        // Fetched as the clients fetch: their headers, "?t=" on the manifest and the page only.
        const auto pedidos = servidor.pedidos();
        ASSERT_GT(pedidos.size(), pedidos_antes);
        for (auto p = pedidos.begin() + qsizetype(pedidos_antes); p != pedidos.end(); ++p) {
            SCOPED_TRACE(p->alvo.toStdString());
            EXPECT_EQ(p->cabecalhos.value("user-agent"), "Torvelina-Atualizador");
            EXPECT_EQ(p->cabecalhos.value("accept"), "application/vnd.github+json");
            EXPECT_EQ(
                QRegularExpression("\\?t=[0-9]{10,}$").match(QString::fromUtf8(p->alvo)).hasMatch(),
                p->caminho() != "/instalador.exe");
        }
    }
    // This build carries no key: without one the page's signature would go unchecked.
    const Execucao sem_chave = publicar(
        {"conferir", servidor.endereco("/versao.json"), "--autoridades", autoridades_do_teste()});
    EXPECT_EQ(sem_chave.status, 2) << sem_chave.tudo();
    ASSERT_EQ(sem_chave.falhas().size(), 1) << sem_chave.tudo();
    EXPECT_TRUE(sem_chave.falhas()[0].startsWith("conferir precisa de --chave-publica"))
        << sem_chave.tudo();
}

// ---- The release history: a number once online belongs to its page ----

// A page fixed after its version was online goes out under a new number: whoever refused 1.5.0
// would never take another 1.5.0, whatever the manifest says now. A version only prepared may
// take another page, with a warning.
TEST(Publicacao, NumeroQueEsteveOnlineNaoServeAOutraPagina) {
    ServidorHttps servidor;
    Lancamento l;
    const QByteArray antes = manifesto_json({{"versao", "1.4.2"}});
    servidor.rota("/versao.json", Resposta::texto(antes));
    const QStringList argumentos =
        com(com(l.argumentos(servidor.endereco("/vandrelia-gestao.html")), "--atual",
                servidor.endereco("/versao.json")),
            "--autoridades", autoridades_do_teste());
    const Execucao preparada = publicar(argumentos);
    ASSERT_EQ(preparada.status, 0) << preparada.tudo();

    // Online, and seen there by conferir.
    servidor.rota("/vandrelia-gestao.html",
                  Resposta::texto(ler(l.caminho("vandrelia-gestao.html"))));
    servidor.rota("/versao.json", Resposta::texto(ler(l.caminho("versao.json"))));
    const Execucao conferida =
        publicar({"conferir", servidor.endereco("/versao.json"), "--chave-publica",
                  l.caminho("chaves/chave-publica.txt"), "--autoridades", autoridades_do_teste()});
    ASSERT_EQ(conferida.status, 0) << conferida.tudo();

    // Taken back, and the page fixed under the same number.
    servidor.rota("/versao.json", Resposta::texto(antes));
    escrever(l.caminho("vandrelia-gestao.html"), pagina("1.5.0", "<p>corrigida</p>"));
    const QByteArray manifesto_antes = ler(l.caminho("versao.json"));
    const Execucao corrigida = publicar(argumentos);
    EXPECT_EQ(corrigida.status, 1) << corrigida.tudo();
    ASSERT_EQ(corrigida.falhas().size(), 1) << corrigida.tudo();
    EXPECT_TRUE(
        corrigida.falhas()[0].startsWith("a versão 1.5.0 já esteve online com outra "
                                         "página (histórico em " +
                                         l.caminho("chaves/historico-publicacoes.json")))
        << corrigida.tudo();
    EXPECT_TRUE(corrigida.falhas()[0].endsWith("como 1.5.1")) << corrigida.tudo();
    EXPECT_EQ(ler(l.caminho("versao.json")), manifesto_antes);

    // 1.5.1 prepared, never seen online, then prepared again with another page: told, not
    // refused.
    QStringList nova =
        com(com(argumentos, "--versao", "1.5.1"), "--saida", l.caminho("versao-1.5.1.json"));
    escrever(l.caminho("vandrelia-gestao.html"), pagina("1.5.1"));
    ASSERT_EQ(publicar(nova).status, 0);
    escrever(l.caminho("vandrelia-gestao.html"), pagina("1.5.1", "<p>de novo</p>"));
    const Execucao de_novo = publicar(nova);
    EXPECT_EQ(de_novo.status, 0) << de_novo.tudo();
    EXPECT_TRUE(
        de_novo.erros.contains("aviso: a versão 1.5.1 já foi preparada com outra página, "
                               "que este histórico não viu online"))
        << de_novo.tudo();
}

// What the clinics would see wrong, though the clients accept it: told, and the release written.
TEST(Preparar, AvisosDoQueAsClinicasVeriam) {
    struct Caso {
        const char* nome;
        std::function<void(Lancamento&)> preparar;
        QString aviso;
    };
    const std::vector<Caso> casos = {
        {"novidades com marcacao",
         [](Lancamento& l) {
             escrever(l.caminho("novidades.txt"), "<b>Novidades</b>: agenda mais rápida");
         },
         "aviso: as novidades têm \"<b>\", que a pergunta das clínicas mostra assim mesmo, como "
         "texto"},
        {"marcador so num comentario",
         [](Lancamento& l) {
             escrever(l.caminho("vandrelia-gestao.html"),
                      pagina("1.4.2").replace("<body>", "<body><!-- Versão 1.5.0 -->"));
         },
         "aviso: a página só diz \"Versão 1.5.0\" dentro de um comentário (<!-- -->), e o texto à "
         "vista diz \"Versão 1.4.2\""},
    };
    std::vector<std::unique_ptr<Lancamento>> lancamentos;
    std::vector<QStringList> execucoes;
    for (const Caso& caso : casos) {
        auto l = std::make_unique<Lancamento>();
        caso.preparar(*l);
        execucoes.push_back(l->argumentos());
        lancamentos.push_back(std::move(l));
    }
    const std::vector<Execucao> resultados = publicar_juntos(execucoes);
    for (size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(casos[i].nome);
        const Execucao& e = resultados[i];
        EXPECT_EQ(e.status, 0) << e.tudo();
        EXPECT_TRUE(e.erros.contains(casos[i].aviso)) << e.tudo();
        EXPECT_EQ(json::parse(ler(lancamentos[i]->caminho("versao.json")).toStdString())["versao"],
                  "1.5.0");
    }
}

}  // namespace
}  // namespace torvelina

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    torvelina::teste::confiar_na_autoridade();
    return RUN_ALL_TESTS();
}
