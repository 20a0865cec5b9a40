// The update check end to end against a real HTTPS server on loopback, with a scripted window
// and a fake signature check and process start (those are Windows' and a person's parts).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <future>
#include <mutex>
#include <thread>

#include "app/encerramento.h"
#include "app/pastas.h"
#include "arquivos_teste.h"
#include "identidade.h"
#include "update/servidor_https.h"
#include "update/verificar.h"
#include "versions/registro.h"

namespace torvelina {
namespace {

using teste::Resposta;
using teste::ServidorHttps;

const QString AVISO_PREFIXO = "Não foi possível atualizar agora: ";
const QString SERVIDOR_DESATUALIZADO =
    "o servidor ainda está entregando a versão anterior. Feche e abra o programa daqui a alguns "
    "minutos";

QByteArray ler(const QString& caminho) {
    return teste::ler_ou_ausente(caminho);
}
const auto gravar = teste::escrever;

// The window as the updater sees it, with the user's answers given in advance.
struct JanelaRoteirizada {
    std::mutex m;
    bool resposta = true;
    bool falhar_pergunta = false;
    std::vector<std::pair<QString, QString>> perguntas;
    std::vector<QUrl> carregados;
    std::vector<QString> scripts;
    int destruicoes = 0;

    Janela janela() {
        Janela j;
        j.confirmar = [this](const QString& titulo, const QString& mensagem) {
            std::lock_guard t(m);
            perguntas.emplace_back(titulo, mensagem);
            if (falhar_pergunta) throw std::runtime_error("a janela não respondeu");
            return resposta;
        };
        j.carregar = [this](const QUrl& u) {
            std::lock_guard t(m);
            carregados.push_back(u);
        };
        j.executar_script = [this](const QString& s) {
            std::lock_guard t(m);
            scripts.push_back(s);
        };
        j.destruir = [this] {
            std::lock_guard t(m);
            ++destruicoes;
        };
        return j;
    }

    // The notices shown through toast, decoded from their literals.
    std::vector<QString> avisos() {
        std::lock_guard t(m);
        std::vector<QString> saida;
        for (const QString& s : scripts) {
            EXPECT_TRUE(s.startsWith("toast(") && s.endsWith(")")) << s.toStdString();
            for (QChar c : s) EXPECT_LT(c.unicode(), 0x80) << s.toStdString();
            saida.push_back(QString::fromStdString(
                json::parse(s.mid(6, s.size() - 7).toStdString()).get<std::string>()));
        }
        return saida;
    }
};

struct InstaladorFalso {
    std::mutex m;
    QString recusa;  // when not empty, the signature check refuses with this reason
    std::vector<QString> verificados;
    QByteArray conteudo_verificado;
    QString editor;
    std::vector<std::pair<QString, QStringList>> iniciados;

    Instalador instalador() {
        Instalador i;
        i.verificar_assinatura = [this](const QString& arquivo, const QString& ed) {
            std::lock_guard t(m);
            verificados.push_back(arquivo);
            conteudo_verificado = ler(arquivo);
            editor = ed;
            if (!recusa.isEmpty()) throw std::runtime_error(recusa.toStdString());
        };
        i.iniciar = [this](const QString& exe, const QStringList& args) {
            std::lock_guard t(m);
            iniciados.emplace_back(exe, args);
        };
        return i;
    }
};

// One run of the check: its own folders, server, window and installer.
struct Cenario {
    QTemporaryDir temp;
    ServidorHttps servidor;
    JanelaRoteirizada janela;
    InstaladorFalso instalador;
    QString pagina;
    AmbienteAtualizacao ambiente;

    const QByteArray PAGINA_ANTIGA = "<html><body>Versão 1.4.2<script>toast</script></body></html>";
    const QByteArray PAGINA_NOVA = "<html><body>Nova Versão 1.5.0</body></html>";

    Cenario() {
        reiniciar_encerramento();
        EXPECT_TRUE(temp.isValid());
        fixar_pastas(calcular_pastas(Sistema::Outro, temp.filePath("appdata"), temp.path(),
                                     temp.filePath("base")));
        pagina = caminho_pagina_instalada();
        gravar(pagina, PAGINA_ANTIGA);
        definir_versao_html("1.4.2");
        QDir().mkpath(temp.filePath("tmp"));
        ambiente = {servidor.endereco("/versao.json"),
                    std::chrono::milliseconds(0),
                    false,
                    Sistema::Outro,
                    temp.filePath("tmp"),
                    instalador.instalador()};
    }

    ~Cenario() { reiniciar_encerramento(); }

    void publicar(json manifesto) {
        servidor.rota("/versao.json", Resposta::texto(QByteArray::fromStdString(manifesto.dump())));
    }

    json manifesto_completo() {
        return {{"versao", "v1.5.0"},
                {"novidades", "Agenda mais rápida"},
                {"instalador", servidor.endereco("/instalador.exe").toStdString()},
                {"html", servidor.endereco("/pagina.html").toStdString()}};
    }

    // Runs the check on a thread of its own, as the program does.
    void verificar() {
        std::thread t([this] { verificar_atualizacoes_com(janela.janela(), ambiente); });
        t.join();
    }

    std::vector<QByteArray> caminhos_pedidos() {
        std::vector<QByteArray> saida;
        for (const auto& p : servidor.pedidos()) saida.push_back(p.caminho());
        return saida;
    }

    void esperar_tudo_como_antes() {
        EXPECT_EQ(ler(pagina), PAGINA_ANTIGA);
        EXPECT_EQ(ler_info()["html"], "1.4.2");
        EXPECT_FALSE(QFile::exists(pagina + ".novo"));
        EXPECT_TRUE(janela.carregados.empty());
        EXPECT_EQ(janela.destruicoes, 0);
        EXPECT_TRUE(instalador.iniciados.empty());
    }
};

TEST(Verificacao, SemNadaNovoNadaAcontece) {
    struct {
        const char* nome;
        QString registro;
        std::function<void(Cenario&)> publicar;
    } casos[] = {
        {"mesma versao com v", "1.4.2",
         [](Cenario& c) {
             json m = c.manifesto_completo();
             m["versao"] = "v1.4.2";
             c.publicar(m);
         }},
        {"pagina ja atualizada", "1.5.0",
         [](Cenario& c) {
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
             c.servidor.rota("/versao.json",
                             Resposta::texto("{\"versao\": " + QByteArray(100000, '[') +
                                             QByteArray(100000, ']') + "}"));
         }},
        {"html lista vazia", "1.4.2",
         [](Cenario& c) {
             json m = c.manifesto_completo();
             m["html"] = json::array();
             c.publicar(m);
         }},
        {"novidades que nao sao texto", "1.4.2",
         [](Cenario& c) {
             json m = c.manifesto_completo();
             m["novidades"] = {{"texto", "x"}};
             c.publicar(m);
         }},
        {"so instalador no mac", "1.4.2",
         [](Cenario& c) {
             json m = c.manifesto_completo();
             m.erase("html");
             c.publicar(m);
             c.ambiente.sistema = Sistema::MacOS;
             c.ambiente.empacotado = true;
         }},
    };
    for (auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Cenario c;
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
    c.janela.resposta = false;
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
        c.ambiente.sistema = empacotado ? Sistema::Outro : Sistema::Windows;
        c.janela.resposta = false;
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

    const QString alvo =
        QDir(c.ambiente.pasta_temporaria).filePath("Torvelina_Instalador_1.5.0.exe");
    EXPECT_EQ(c.instalador.verificados, std::vector<QString>{alvo});
    EXPECT_EQ(c.instalador.conteudo_verificado, exe);
    EXPECT_EQ(c.instalador.editor, QString::fromUtf8(EDITOR_ASSINATURA));
    ASSERT_EQ(c.instalador.iniciados.size(), 1u);
    EXPECT_EQ(c.instalador.iniciados[0].first, alvo);
    EXPECT_EQ(c.instalador.iniciados[0].second, (QStringList{"/VERYSILENT", "/SUPPRESSMSGBOXES",
                                                             "/NORESTART", "/CLOSEAPPLICATIONS"}));
    EXPECT_EQ(c.janela.destruicoes, 1);
    EXPECT_TRUE(c.janela.scripts.empty());
    // The installer's address is fetched as given, with no query.
    const auto pedidos = c.servidor.pedidos();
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
    EXPECT_FALSE(QFile::exists(c.instalador.verificados[0]));
    EXPECT_TRUE(QDir(c.ambiente.pasta_temporaria).isEmpty());
    EXPECT_TRUE(c.instalador.iniciados.empty());
    EXPECT_EQ(c.janela.destruicoes, 0);
    EXPECT_EQ(c.janela.avisos(),
              std::vector<QString>{AVISO_PREFIXO +
                                   "o instalador baixado foi recusado: " + c.instalador.recusa});
}

TEST(Verificacao, VersaoQueNaoServeParaNomeDeArquivoFalhaAntesDeBaixar) {
    for (const char* versao : {"2.0/../../x", "2.0\\x", "C:2.0"}) {
        SCOPED_TRACE(versao);
        Cenario c;
        json m = c.manifesto_completo();
        m["versao"] = versao;
        c.publicar(m);
        c.ambiente.empacotado = true;
        c.ambiente.sistema = Sistema::Windows;
        c.verificar();
        EXPECT_EQ(c.caminhos_pedidos(), std::vector<QByteArray>{"/versao.json"});
        const auto avisos = c.janela.avisos();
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
    m["html"] = c.servidor.endereco("/pagina.html?canal=estavel").toStdString();
    c.publicar(m);
    c.verificar();

    EXPECT_TRUE(c.janela.scripts.empty());
    EXPECT_EQ(ler(c.pagina), c.PAGINA_NOVA);
    EXPECT_EQ(ler_info()["html"], "1.5.0");
    EXPECT_EQ(versao_atual(), "1.5.0");
    EXPECT_EQ(c.janela.carregados, std::vector<QUrl>{QUrl::fromLocalFile(c.pagina)});
    EXPECT_EQ(QDir(pastas().PASTA_APP).entryList(QDir::Files),
              QStringList{QString::fromUtf8(ARQ_HTML)});
    // "?t=" goes after the query the address already holds.
    const auto pedidos = c.servidor.pedidos();
    ASSERT_EQ(pedidos.size(), 2u);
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
            EXPECT_EQ(ler(c.pagina), caso.corpo);
            EXPECT_TRUE(c.janela.scripts.empty());
            continue;
        }
        EXPECT_EQ(c.janela.avisos(), std::vector<QString>{AVISO_PREFIXO + SERVIDOR_DESATUALIZADO});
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
        const auto avisos = c.janela.avisos();
        ASSERT_EQ(avisos.size(), 1u);
        EXPECT_TRUE(avisos[0].startsWith(AVISO_PREFIXO)) << avisos[0].toStdString();
        EXPECT_GT(avisos[0].size(), AVISO_PREFIXO.size());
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
            c.ambiente.espera_inicial = std::chrono::hours(1);
            c.publicar(c.manifesto_completo());
        } else if (onde == Onde::Manifesto) {
            Resposta muda;
            muda.mudo = true;
            c.servidor.rota("/versao.json", muda);
        } else {
            c.publicar(c.manifesto_completo());
            Resposta parada = Resposta::gerada(1 << 20);
            parada.parar_apos = 4096;
            c.servidor.rota("/pagina.html", parada);
        }

        auto fim = std::async(std::launch::async,
                              [&] { verificar_atualizacoes_com(c.janela.janela(), c.ambiente); });
        // Close once the check is where it should be closed.
        for (int i = 0; i < 500; ++i) {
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
            EXPECT_TRUE(QFile::exists(c.pagina + ".novo.parcial"));
        }
        c.esperar_tudo_como_antes();
    }
}

// The program's own check, with its 4-second wait, also ends at once when the window closes.
TEST(Verificacao, AVerificacaoDoProgramaParaAoFechar) {
    Cenario c;
    auto fim = std::async(std::launch::async, [&] { verificar_atualizacoes(c.janela.janela()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pedir_encerramento();
    ASSERT_EQ(fim.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_TRUE(c.janela.perguntas.empty());
    EXPECT_TRUE(c.janela.scripts.empty());
}

}  // namespace
}  // namespace torvelina

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    torvelina::teste::confiar_na_autoridade();
    return RUN_ALL_TESTS();
}
