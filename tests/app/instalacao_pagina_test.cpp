/*
 * Runs `preparar_html` on temporary folders and checks the path it returns, the installed page's
 * bytes and the record file together. The function takes no arguments and works on the program's
 * current folders, so each test sets those up, and the files in them, before calling it. The
 * failure tests check that it throws, and that a missing source page leaves the record alone.
 */
#include "app/inicio/instalacao_pagina.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <optional>

#include "arquivos_teste.h"
#include "core/identidade.h"
#include "pastas_temporarias.h"
#include "versions/registro.h"

namespace torvelina {
namespace {

using teste::escrever;
QByteArray ler(const QString& caminho) {
    return teste::ler_ou_ausente(caminho);
}

const QByteArray PAGINA_BASE = "<p>Vers\xc3\xa3o 1.4.2 (copia do programa)</p>";
const QByteArray PAGINA_INSTALADA = "<p>pagina instalada antes</p>";

TEST(PrepararHtml, CasosDeInicio) {
    struct Caso {
        const char* nome;
        std::optional<QByteArray> registro;  // nullopt: no record
        bool pagina_instalada;
        bool copia;  // page from BASE expected installed afterwards
        QByteArray registro_depois;
    };
    const QByteArray r142 = "{\n  \"html\": \"1.4.2\"\n}";
    // The installed page is kept only when it exists and its record says 1.4.2 or newer: 1.4.1 is
    // replaced, while 1.4.2 stays even though its bytes differ from BASE. With the page gone, a
    // record of 1.5.0 goes back to 1.4.2, the version copied. A record that cannot be read, broken
    // or nested too deep, counts as none and is rewritten whole; a readable one keeps its other
    // keys, such as `x`.
    const Caso casos[] = {
        {"primeira vez", std::nullopt, false, true, r142},
        {"pagina mais nova no registro", R"({"html": "1.5.0"})", true, false,
         R"({"html": "1.5.0"})"},
        {"registro mais antigo", R"({"html": "1.4.1", "x": 1})", true, true,
         "{\n  \"html\": \"1.4.2\",\n  \"x\": 1\n}"},
        {"mesma versao com base diferente", R"({"html": "1.4.2"})", true, false,
         R"({"html": "1.4.2"})"},
        {"pagina apagada", R"({"html": "1.5.0"})", false, true, r142},
        {"sem registro com pagina", std::nullopt, true, true, r142},
        {"registro quebrado", "{\"html\": ", true, true, r142},
        {"registro aninhado fundo demais",
         "{\"html\": \"1.5.0\", \"x\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}",
         true, true, r142},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        PastasTemporarias t;
        escrever(t.p().BASE + "/vandrelia-gestao.html", PAGINA_BASE);
        if (c.registro) escrever(t.p().ARQ_INFO, *c.registro);
        const QString alvo = t.p().PASTA_APP + "/vandrelia-gestao.html";
        if (c.pagina_instalada) escrever(alvo, PAGINA_INSTALADA);

        EXPECT_EQ(preparar_html(), alvo);
        EXPECT_EQ(ler(alvo), c.copia ? PAGINA_BASE : PAGINA_INSTALADA);
        EXPECT_EQ(ler(t.p().ARQ_INFO),
                  c.registro_depois.isNull() ? "<ausente>" : c.registro_depois);
        // Fails if the copy leaves anything beside the page, such as a temporary file.
        EXPECT_EQ(QDir(t.p().PASTA_APP).entryList(QDir::Files),
                  QStringList{"vandrelia-gestao.html"});
    }
}

TEST(PrepararHtml, PaginaAusenteNaBaseFalhaSemTocarNoRegistro) {
    PastasTemporarias t;
    escrever(t.p().ARQ_INFO, R"({"html": "1.4.1"})");
    try {
        preparar_html();
        FAIL() << "devia falhar";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("vandrelia-gestao.html"), std::string::npos)
            << e.what();
    }
    // The record must not move ahead of the page: had it been changed to 1.4.2 here, it would name
    // a version that was not installed.
    EXPECT_EQ(ler(t.p().ARQ_INFO), R"({"html": "1.4.1"})");
    EXPECT_TRUE(QDir(t.p().PASTA_APP).entryList(QDir::Files).isEmpty());
}

TEST(PrepararHtml, PastaDeDadosQueNaoPodeSerCriadaFalha) {
    PastasTemporarias t;
    // No folder can be created beneath a plain file, whatever the user's permissions, so the
    // failure does not depend on who runs the test.
    escrever(t.raiz.filePath("arquivo"), "x");
    Pastas p = calcular_pastas(Sistema::Outro, t.raiz.filePath("arquivo"), "", t.p().BASE);
    // With the page present in BASE, a missing source cannot be what throws.
    escrever(p.BASE + "/vandrelia-gestao.html", PAGINA_BASE);
    fixar_pastas(p);
    EXPECT_THROW(preparar_html(), std::runtime_error);
}

TEST(PrepararHtml, PaginaDoProgramaTemOMarcadorDaVersao) {
    const QByteArray pagina = ler(QStringLiteral(DIR_RECURSOS_FONTE "/vandrelia-gestao.html"));
    EXPECT_TRUE(pagina.contains(QByteArray("Vers\xc3\xa3o ") + VERSAO))
        << "the page's version marker must match the program's version";
}

}  // namespace
}  // namespace torvelina
