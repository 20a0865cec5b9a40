/*
 * Checks how a version is taken apart into numbers and how two versions are ordered.
 * numeros_versao turns text or a JSON value into partes, decimal strings without leading zeros,
 * and the comparison works on that result. Anything that yields no digits becomes the single part
 * "0", so it still compares with real versions.
 */
#include "versions/versoes.h"

#include <gtest/gtest.h>

namespace torvelina {
namespace {

std::vector<std::string> partes(const QString& texto) {
    return numeros_versao(texto).partes;
}

TEST(NumerosVersao, LeAteQuatroSequenciasDeDigitosDeQualquerEscrita) {
    struct Caso {
        QString texto;
        std::vector<std::string> esperado;
    };
    const std::vector<Caso> casos = {
        {"1.4.2", {"1", "4", "2"}},
        {"v1.5.0", {"1", "5", "0"}},
        {"1.5.0-rc2", {"1", "5", "0", "2"}},
        {"1.2.3.4.5", {"1", "2", "3", "4"}},
        {"1.04", {"1", "4"}},
        {QString::fromUtf8("Versão 7 (beta 2)"), {"7", "2"}},
        {"", {"0"}},
        {"sem digitos", {"0"}},
        {"000.0", {"0", "0"}},
        {"12345678901234567890", {"12345678901234567890"}},
        // Arabic-Indic 1.5 and full-width 2.0
        {QString::fromUtf8("\u0661.\u0665"), {"1", "5"}},
        {QString::fromUtf8("\uFF12.\uFF10"), {"2", "0"}},
        // Mathematical bold digits lie beyond the 16-bit range: 9 then 3
        {QString::fromUcs4(U"\U0001D7D7.\U0001D7D1"), {"9", "3"}},
        // Circled and superscript digits have values but are not decimal digits.
        {QString::fromUtf8("\u2460.\u00B2"), {"0"}},
    };
    for (const auto& c : casos) EXPECT_EQ(partes(c.texto), c.esperado) << c.texto.toStdString();
}

TEST(NumerosVersao, ValoresQueNaoSaoTexto) {
    // Booleans, null, containers and empty text all give zero, even true. Other numbers are read
    // through their digits: 1.5 gives the parts 1 and 5.
    const NumerosVersao zero{{"0"}};
    EXPECT_EQ(numeros_versao(json()), zero);
    EXPECT_EQ(numeros_versao(json(false)), zero);
    EXPECT_EQ(numeros_versao(json(0)), zero);
    EXPECT_EQ(numeros_versao(json("")), zero);
    EXPECT_EQ(numeros_versao(json::array()), zero);
    EXPECT_EQ(numeros_versao(json::object()), zero);
    EXPECT_EQ(numeros_versao(json(true)), zero);
    EXPECT_EQ(numeros_versao(json(2)).partes, std::vector<std::string>{"2"});
    EXPECT_EQ(numeros_versao(json(1.5)).partes, (std::vector<std::string>{"1", "5"}));
}

TEST(NumerosVersao, Comparacoes) {
    struct Caso {
        const char* a;
        const char* b;
        int sinal;  // sign of a <=> b
    };
    // Missing parts are not padded with zeros, so 1.4 sorts below 1.4.0. A fifth part is dropped,
    // which makes 1.2.3.4.9 equal to 1.2.3.4.5. The rc2 suffix adds a part 2, which puts 1.5.0-rc2
    // above 1.5.0. The long numbers rule out two shortcuts: plain text order would place
    // 9999999999999999999 above 12345678901234567890, and 18446744073709551616 is one more than an
    // unsigned 64-bit integer can hold.
    const Caso casos[] = {
        {"1.10.0", "1.9.9", 1},
        {"1.4", "1.4.0", -1},
        {"1.4.0", "1.4.0.1", -1},
        {"v2.0", "2.0", 0},
        {"V2.0", "2.0", 0},
        {"1.2.3.4.9", "1.2.3.4.5", 0},
        {"1.5.0-rc2", "1.5.0", 1},
        {"01.4.2", "1.4.2", 0},
        {"12345678901234567890", "9999999999999999999", 1},
        {"99999999999999999999", "99999999999999999998", 1},
        {"1.18446744073709551616", "1.18446744073709551615", 1},
        {"abc", "0", 0},
    };
    for (const auto& c : casos) {
        const auto r = numeros_versao(QString(c.a)) <=> numeros_versao(QString(c.b));
        // Reduces the ordering to -1, 0 or 1, so that it can be compared with the table and
        // printed on failure.
        const int sinal = r < 0 ? -1 : (r > 0 ? 1 : 0);
        EXPECT_EQ(sinal, c.sinal) << c.a << " vs " << c.b;
    }
}

}  // namespace
}  // namespace torvelina
