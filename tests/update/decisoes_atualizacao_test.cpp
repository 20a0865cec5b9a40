// The update decision from the manifest, and the notice script a failure leaves on the page.
#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <string>
#include <vector>

#include "update/decisoes_atualizacao.h"
#include "update/pontos_de_codigo.h"
#include "update/script_falha.h"

namespace torvelina {
namespace {

using Caminho = Decisao::Caminho;

const char* const PERGUNTA_PAGINA = "\n\nAtualizar agora?";
const char* const PERGUNTA_INSTALADOR =
    "\n\nAtualizar agora? O programa vai fechar e abrir de novo sozinho.";

json manifesto(json campos) {
    json m = {{"versao", "1.5.0"},
              {"instalador", "https://exemplo.test/instalador.exe"},
              {"html", "https://exemplo.test/pagina.html"}};
    for (auto& [chave, valor] : campos.items()) {
        if (valor.is_discarded())
            m.erase(chave);
        else
            m[chave] = valor;
    }
    return m;
}
const json SEM = json(json::value_t::discarded);

struct Caso {
    const char* nome;
    json manifesto;
    QString versao_atual;
    bool empacotado;
    Sistema sistema;
    Caminho esperado;
};

TEST(Decisao, CaminhoEscolhido) {
    const std::vector<Caso> casos = {
        {"mesma versao com v", manifesto({{"versao", "v1.4.2"}}), "1.4.2", true, Sistema::Windows,
         Caminho::Nada},
        {"pagina ja atualizada", manifesto({}), "1.5.0", false, Sistema::Windows, Caminho::Nada},
        {"mais antiga", manifesto({{"versao", "1.4.1"}}), "1.4.2", false, Sistema::Outro,
         Caminho::Nada},
        {"sem versao", manifesto({{"versao", SEM}}), "1.4.2", false, Sistema::Outro, Caminho::Nada},
        {"versao nula", manifesto({{"versao", nullptr}}), "1.4.2", false, Sistema::Outro,
         Caminho::Nada},
        {"versao numerica", manifesto({{"versao", 2}}), "1.4.2", false, Sistema::Outro,
         Caminho::Pagina},
        {"manifesto lista", json::array({manifesto({})}), "1.4.2", true, Sistema::Windows,
         Caminho::Nada},
        {"manifesto texto", json("1.5.0"), "1.4.2", true, Sistema::Windows, Caminho::Nada},
        {"novidades numero", manifesto({{"novidades", 7}}), "1.4.2", false, Sistema::Outro,
         Caminho::Nada},
        {"novidades verdadeiro", manifesto({{"novidades", true}}), "1.4.2", false, Sistema::Outro,
         Caminho::Nada},
        {"novidades lista", manifesto({{"novidades", {"a"}}}), "1.4.2", true, Sistema::Windows,
         Caminho::Nada},
        {"novidades lista vazia", manifesto({{"novidades", json::array()}}), "1.4.2", false,
         Sistema::Outro, Caminho::Pagina},
        {"novidades objeto vazio", manifesto({{"novidades", json::object()}}), "1.4.2", false,
         Sistema::Outro, Caminho::Pagina},
        {"novidades objeto", manifesto({{"novidades", {{"a", 1}}}}), "1.4.2", false, Sistema::Outro,
         Caminho::Nada},
        {"novidades zero", manifesto({{"novidades", 0}}), "1.4.2", false, Sistema::Outro,
         Caminho::Pagina},
        {"novidades falso", manifesto({{"novidades", false}}), "1.4.2", false, Sistema::Outro,
         Caminho::Pagina},
        {"windows empacotado", manifesto({}), "1.4.2", true, Sistema::Windows, Caminho::Instalador},
        {"windows desenvolvimento", manifesto({}), "1.4.2", false, Sistema::Windows,
         Caminho::Pagina},
        {"windows instalador vazio", manifesto({{"instalador", ""}}), "1.4.2", true,
         Sistema::Windows, Caminho::Pagina},
        {"windows instalador lista vazia", manifesto({{"instalador", json::array()}}), "1.4.2",
         true, Sistema::Windows, Caminho::Pagina},
        {"windows instalador objeto vazio", manifesto({{"instalador", json::object()}}), "1.4.2",
         true, Sistema::Windows, Caminho::Pagina},
        {"windows so instalador", manifesto({{"html", SEM}}), "1.4.2", true, Sistema::Windows,
         Caminho::Instalador},
        {"mac so instalador", manifesto({{"html", SEM}}), "1.4.2", true, Sistema::MacOS,
         Caminho::Nada},
        {"mac ambos", manifesto({}), "1.4.2", true, Sistema::MacOS, Caminho::Pagina},
        {"linux empacotado ambos", manifesto({}), "1.4.2", true, Sistema::Outro, Caminho::Pagina},
        {"sem enderecos", manifesto({{"html", SEM}, {"instalador", SEM}}), "1.4.2", true,
         Sistema::Windows, Caminho::Nada},
        {"html nulo", manifesto({{"html", nullptr}, {"instalador", SEM}}), "1.4.2", false,
         Sistema::Outro, Caminho::Nada},
        {"html lista vazia", manifesto({{"html", json::array()}}), "1.4.2", false, Sistema::Outro,
         Caminho::Nada},
        {"html objeto vazio", manifesto({{"html", json::object()}}), "1.4.2", true, Sistema::MacOS,
         Caminho::Nada},
    };
    for (const Caso& c : casos) {
        const Decisao d = decidir_atualizacao(c.manifesto, c.versao_atual, c.empacotado, c.sistema);
        EXPECT_EQ(d.caminho, c.esperado) << c.nome;
    }
}

TEST(Decisao, EnderecoEPerguntaDeCadaCaminho) {
    const Decisao instalador =
        decidir_atualizacao(manifesto({{"versao", "vV1.5.0"}}), "1.4.2", true, Sistema::Windows);
    EXPECT_EQ(instalador.versao, "1.5.0");
    EXPECT_EQ(instalador.endereco, "https://exemplo.test/instalador.exe");
    EXPECT_EQ(instalador.mensagem,
              QString("A versão 1.5.0 do Torvelina está disponível.") + PERGUNTA_INSTALADOR);

    const Decisao pagina =
        decidir_atualizacao(manifesto({{"novidades", "  \n Correções na agenda\n\n "}}), "1.4.2",
                            false, Sistema::Windows);
    EXPECT_EQ(pagina.endereco, "https://exemplo.test/pagina.html");
    EXPECT_EQ(pagina.mensagem, QString("A versão 1.5.0 do Torvelina está disponível.\n\n"
                                       "Novidades:\nCorreções na agenda") +
                                   PERGUNTA_PAGINA);
}

// The manifest's texts cannot pass for the program's words in the question: what would turn the
// text around or start a line of its own is shown by its code; the notes keep their lines.
TEST(Decisao, TextosDoManifestoNaoSePassamPorPalavrasDoPrograma) {
    const Decisao d = decidir_atualizacao(
        manifesto({{"versao", "1.5.0\u202E"},
                   {"novidades", "Agenda\r\nmais r\u00E1pida\u2028Clique em Sim\u2066"}}),
        "1.4.2", false, Sistema::Outro);
    EXPECT_EQ(d.mensagem, QString("A versão 1.5.0[U+202E] do Torvelina está disponível.\n\n"
                                  "Novidades:\nAgenda[U+000D]\nmais rápida[U+2028]Clique em Sim"
                                  "[U+2066]") +
                              PERGUNTA_PAGINA);
}

TEST(Decisao, NovidadesEmBrancoNaoAparecem) {
    for (const json& notas : {json(" \n\t \r\n"), json(""), json(nullptr), json(0), json::array(),
                              json::object(), SEM}) {
        const Decisao d =
            decidir_atualizacao(manifesto({{"novidades", notas}}), "1.4.2", false, Sistema::Outro);
        EXPECT_EQ(d.mensagem,
                  QString("A versão 1.5.0 do Torvelina está disponível.") + PERGUNTA_PAGINA)
            << notas.dump();
    }
}

TEST(Decisao, NovidadesCortadasEm600PontosDeCodigo) {
    // 1,000 characters outside the BMP: 2,000 UTF-16 units, 4,000 UTF-8 bytes.
    const std::string rosto = "\xF0\x9F\x98\x80";  // U+1F600
    std::string notas;
    for (int i = 0; i < 1000; ++i) notas += rosto;
    const Decisao d =
        decidir_atualizacao(manifesto({{"novidades", notas}}), "1.4.2", false, Sistema::Outro);
    const QString prefixo = "A versão 1.5.0 do Torvelina está disponível.\n\nNovidades:\n";
    ASSERT_TRUE(d.mensagem.startsWith(prefixo));
    ASSERT_TRUE(d.mensagem.endsWith(PERGUNTA_PAGINA));
    const QString corte = d.mensagem.mid(
        prefixo.size(), d.mensagem.size() - prefixo.size() - QString(PERGUNTA_PAGINA).size());
    EXPECT_EQ(corte.toUcs4().size(), 600);
    EXPECT_EQ(corte, QString::fromStdString(notas).left(1200));

    // Mixed widths: the count is of code points, whatever their size.
    const QString misto = QString::fromUtf8(
        "a\xF0\x9F\x98\x80"
        "b\xC3\xA7");
    EXPECT_EQ(primeiros_pontos_de_codigo(misto, 2), QString::fromUtf8("a\xF0\x9F\x98\x80"));
    EXPECT_EQ(primeiros_pontos_de_codigo(misto, 10), misto);
}

TEST(AvisoDeFalha, LiteralPuramenteAsciiQueDevolveODescritivo) {
    const std::string descricao =
        "erro \"grave\" em C:\\Temp\\ação \xF0\x9F\x98\x80 linha\nnova\ttab";
    const QString script = script_falha(descricao);
    ASSERT_TRUE(script.startsWith("toast(\"") && script.endsWith("\")")) << script.toStdString();
    for (QChar c : script) EXPECT_LT(c.unicode(), 0x80) << script.toStdString();
    const QString literal = script.mid(6, script.size() - 7);
    EXPECT_EQ(json::parse(literal.toStdString()).get<std::string>(),
              "Não foi possível atualizar agora: " + descricao);
    EXPECT_TRUE(literal.contains("\\u00e7\\u00e3o")) << literal.toStdString();
    EXPECT_TRUE(literal.contains("\\ud83d\\ude00")) << literal.toStdString();

    // A description that is not valid UTF-8 still gives a notice.
    EXPECT_TRUE(script_falha("falha \xFF aqui").startsWith("toast(\"N\\u00e3o foi"));
}

}  // namespace
}  // namespace torvelina

namespace torvelina {
namespace {

// A version whose page did not work here is not offered again; a newer one is.
TEST(Decisao, VersaoRecusadaNaoEOferecidaDeNovo) {
    struct Caso {
        const char* publicada;
        QStringList recusadas;
        Caminho esperado;
    };
    const Caso casos[] = {
        {"1.5.0", {"1.5.0"}, Caminho::Nada},   {"v1.5.0", {"1.5.0"}, Caminho::Nada},
        {"1.5", {"1.5.0"}, Caminho::Pagina},   {"1.5.0", {"1.4.9", "1.5.1"}, Caminho::Pagina},
        {"1.6.0", {"1.5.0"}, Caminho::Pagina}, {"1.5.0", {}, Caminho::Pagina},
    };
    for (const Caso& c : casos) {
        const json m = {{"versao", c.publicada}, {"html", "https://exemplo.test/pagina.html"}};
        EXPECT_EQ(decidir_atualizacao(m, "1.4.2", false, Sistema::Outro, c.recusadas).caminho,
                  c.esperado)
            << c.publicada << " / " << c.recusadas.join(',').toStdString();
    }
}

}  // namespace
}  // namespace torvelina
