/*
 * Exercises the version record on disk: its exact bytes, how damaged or absent records read, and
 * reads that overlap writes. The functions under test take no path, so each test that touches the
 * disk first builds a PastasTemporarias and then finds the record at ARQ_INFO. Tests usually plant
 * raw bytes with escrever, act through gravar_info or definir_versao_html, and check with ler or
 * ler_info.
 */
#include "versions/registro.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <thread>

#include "arquivos_teste.h"
#include "pastas_temporarias.h"

namespace torvelina {
namespace {

using teste::escrever;
using teste::ler;

TEST(Registro, LayoutExato) {
    EXPECT_EQ(texto_info(json{{"html", "1.4.2"}}, "\n"), "{\n  \"html\": \"1.4.2\"\n}");
    EXPECT_EQ(texto_info(json{{"html", "1.4.2"}}, "\r\n"), "{\r\n  \"html\": \"1.4.2\"\r\n}");
    // The line ending given applies to the layout only: the line break inside the string "x\ny"
    // stays a two-character escape even under "\r\n", and empty containers stay on one line.
    const json aninhado = json::parse(R"({"a":{"b":[1,"x\ny"]},"c":{},"d":[]})");
    EXPECT_EQ(texto_info(aninhado, "\r\n"),
              "{\r\n  \"a\": {\r\n    \"b\": [\r\n      1,\r\n      \"x\\ny\"\r\n    ]\r\n  },"
              "\r\n  \"c\": {},\r\n  \"d\": []\r\n}");
}

TEST(Registro, GravaComOrdemChavesDesconhecidasEUtf8) {
    PastasTemporarias t;
    escrever(t.p().ARQ_INFO, QByteArray("{\"html\": \"1.4.1\", \"nota\": \"a\xc3\xa7\xc3\xa3o\"}"));
    definir_versao_html("1.4.2");
    EXPECT_EQ(ler(t.p().ARQ_INFO),
              QByteArray("{\n  \"html\": \"1.4.2\",\n  \"nota\": \"a\xc3\xa7\xc3\xa3o\"\n}"));

    // A key that was present keeps its place, as html did above; a missing one is appended, so
    // here html lands after nota.
    escrever(t.p().ARQ_INFO, R"({"nota": "x"})");
    definir_versao_html("1.4.2");
    EXPECT_EQ(ler(t.p().ARQ_INFO), QByteArray("{\n  \"nota\": \"x\",\n  \"html\": \"1.4.2\"\n}"));
    // Nothing is left beside the record.
    EXPECT_EQ(QDir(t.p().PASTA).entryList(QDir::Files), QStringList{"versao.json"});
}

TEST(Registro, GravarCriaAPastaDeDados) {
    PastasTemporarias t;
    ASSERT_FALSE(QDir(t.p().PASTA).exists());
    gravar_info(json{{"html", "1.4.2"}});
    EXPECT_EQ(ler_info(), (json{{"html", "1.4.2"}}));
}

TEST(Registro, ArquivoRuimLeComoObjetoVazio) {
    const QByteArray casos[] = {
        "",
        "[1, 2]",
        "\"texto\"",
        "{\"html\": \"1.5",
        "isto nao e json",
        "{\"html\": \"\xff\xfe\"}",  // not UTF-8
        "null",
        // A damaged record nested 100,000 deep: reading it must not crash the start.
        "{\"html\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}",
    };
    for (const auto& conteudo : casos) {
        // Fresh folders for each case, since the rewrite at the end of the previous one left a
        // valid record behind.
        PastasTemporarias t;
        escrever(t.p().ARQ_INFO, conteudo);
        EXPECT_EQ(ler_info(), json::object()) << conteudo.left(40).toStdString();
        EXPECT_EQ(versao_atual(), "1.4.2");
        // ...and is rewritten cleanly.
        definir_versao_html("1.4.2");
        EXPECT_EQ(ler(t.p().ARQ_INFO), QByteArray("{\n  \"html\": \"1.4.2\"\n}"));
    }
    PastasTemporarias sem_arquivo;
    EXPECT_EQ(ler_info(), json::object());
}

TEST(Registro, GravarFalhaComDescricaoQuandoAPastaNaoPodeSerCriada) {
    PastasTemporarias t;
    // A regular file where the data folder should be: even root cannot create the folder.
    escrever(t.raiz.filePath("bloqueio"), "x");
    Pastas p = t.p();
    p.PASTA = t.raiz.filePath("bloqueio/VandreliaGestao");
    p.ARQ_INFO = p.PASTA + "/versao.json";
    // p is a copy, so the blocked paths take effect only once they are set here.
    fixar_pastas(p);
    EXPECT_THROW(gravar_info(json{{"html", "1"}}), std::runtime_error);
    EXPECT_EQ(ler_info(), json::object());
}

TEST(Registro, VersaoAtual) {
    struct Caso {
        QByteArray registro;  // empty: no record
        QString esperado;
    };
    // The expected value is the higher of the record and 1.4.2. A higher record keeps its own
    // spelling ("v1.4.3"), while one that ties, such as "01.4.2", yields "1.4.2".
    const Caso casos[] = {
        {R"({"html": "1.5.0"})", "1.5.0"},
        {R"({"html": "1.4.2"})", "1.4.2"},
        {R"({"html": "01.4.2"})", "1.4.2"},
        {R"({"html": "v1.4.3"})", "v1.4.3"},
        {R"({"html": "1.4.1"})", "1.4.2"},
        {R"({"nota": 1})", "1.4.2"},
        {"", "1.4.2"},
    };
    for (const auto& c : casos) {
        PastasTemporarias t;
        if (!c.registro.isEmpty()) escrever(t.p().ARQ_INFO, c.registro);
        EXPECT_EQ(versao_atual(), c.esperado) << c.registro.toStdString();
    }
}

TEST(Registro, LeiturasNuncaVeemUmRegistroPelaMetade) {
    PastasTemporarias t;
    json grande = json::object();
    grande["html"] = "1.4.2";
    grande["nota"] = std::string(200000, 'x');
    // Written once before the thread starts, so that even the first read finds a record.
    gravar_info(grande);
    std::atomic<bool> fim = false;
    std::thread escritor([&] {
        for (int i = 0; i < 50; ++i) gravar_info(grande);
        fim = true;
    });
    int leituras = 0;
    while (!fim) {
        // A half-written record would read as an empty object, whose "html" is null, and so would
        // fail this comparison. The 200,000-character nota makes each write long enough to be
        // caught midway.
        ASSERT_EQ(ler_info()["html"], "1.4.2");
        ++leituras;
    }
    // The writer uses grande and fim by reference, so it must finish before they go out of scope.
    escritor.join();
    EXPECT_GT(leituras, 0);
}

}  // namespace
}  // namespace torvelina
