/*
 * Pins down two conversions: ler_indice turns a JSON value into a whole number, and
 * posicao_na_lista maps such a number onto a list of a given size, counting negatives from the
 * end. Both refuse bad input by throwing std::runtime_error.
 */
#include "bridge/indice.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>
#include <limits>
#include <stdexcept>

using namespace torvelina;

TEST(Indice, ValoresAceitos) {
    // Numbers lose their fraction towards zero, so -1.9 gives -1 and not -2; text may have
    // whitespace around it, a sign and leading zeros.
    const std::pair<QJsonValue, qint64> casos[] = {
        {0, 0},
        {1, 1},
        {-1, -1},
        {1.9, 1},
        {-1.9, -1},
        {2.0, 2},
        {"1", 1},
        {" -2 ", -2},
        {"+3", 3},
        {"\t4\n", 4},
        {"007", 7},
        {"-0", 0},
        {9007199254740992.0, 9007199254740992},
    };
    for (const auto& [valor, esperado] : casos) {
        SCOPED_TRACE(valor.toVariant().toString().toStdString());
        EXPECT_EQ(ler_indice(valor), esperado);
    }
}

TEST(Indice, ValoresRecusados) {
    // Text is not truncated, so "1.5" fails where the number 1.9 passes. The last text is -(2^64 +
    // 1), which would wrap to -1 if overflow went unnoticed.
    const QJsonValue casos[] = {
        true,
        false,
        QJsonValue::Null,
        QJsonValue::Undefined,
        "",
        " ",
        "1.5",
        "abc",
        "1e3",
        "0x10",
        "- 1",
        "1 2",
        "１",
        QJsonArray{1},
        QJsonObject{{"a", 1}},
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        1e300,
        -1e19,
        "99999999999999999999",
        "-18446744073709551617",
    };
    for (const QJsonValue& valor : casos) {
        SCOPED_TRACE(valor.toVariant().toString().toStdString());
        EXPECT_THROW(ler_indice(valor), std::runtime_error);
    }
}

TEST(Indice, PosicaoNaLista) {
    EXPECT_EQ(posicao_na_lista(0, 3), 0);
    EXPECT_EQ(posicao_na_lista(2, 3), 2);
    EXPECT_EQ(posicao_na_lista(-1, 3), 2);
    EXPECT_EQ(posicao_na_lista(-3, 3), 0);
    // Size 3 accepts -3 to 2; -4 + 3 is still negative.
    for (qint64 fora : {qint64(3), qint64(4), qint64(-4), qint64(-9007199254740992)})
        EXPECT_THROW(posicao_na_lista(fora, 3), std::runtime_error);
    EXPECT_THROW(posicao_na_lista(0, 0), std::runtime_error);
    EXPECT_THROW(posicao_na_lista(-1, 0), std::runtime_error);
}
