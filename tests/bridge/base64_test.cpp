#include "bridge/base64.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <optional>
#include <stdexcept>

using namespace torvelina;

namespace {

struct Caso {
    const char16_t* entrada;
    std::optional<QByteArray> esperado;  // nullopt: must fail
};

const Caso CASOS[] = {
    {u"", QByteArray("")},
    {u"YWJj", QByteArray("abc")},
    {u"YWI=", QByteArray("ab")},
    {u"YQ==", QByteArray("a")},
    {u"YW Jj\r\n", QByteArray("abc")},  // spaces and line breaks skipped
    {u"YW-J_j", QByteArray("abc")},     // other ASCII outside the alphabet skipped
    {u"=YWJj", QByteArray("abc")},      // padding before any data counts for nothing
    {u"YQ==YWJj", QByteArray("a")},     // stops at the first complete padding
    {u"YWI=garbage!!", QByteArray("ab")},
    {u"YWJjZA==YQ", QByteArray("abcd")},
    {u"YQ=\n=", QByteArray("a")},  // skipped characters inside the padding
    {u"Y=Q==", QByteArray("a")},
    {u"YWJjZA=", std::nullopt},  // short padding
    {u"YQ=", std::nullopt},
    {u"YW", std::nullopt},     // missing padding
    {u"YWJjZ", std::nullopt},  // one data character too many
    {u"a===", std::nullopt},
    {u"YWJ\u00e9j", std::nullopt},      // non-ASCII
    {u"YWJj\u00a0", std::nullopt},      // non-ASCII space
    {u"YWJj\U0001F600", std::nullopt},  // outside the BMP
    {u"YQ==\u00e9", std::nullopt},      // non-ASCII after the padding fails too
    {u"YWJjZA==YQ\r\n\u00a0", std::nullopt},
};

}  // namespace

TEST(Base64, DecodificaPelasRegrasDaPagina) {
    for (const Caso& caso : CASOS) {
        const QString texto = QString::fromUtf16(caso.entrada);
        const QByteArray utf8 = texto.toUtf8();
        SCOPED_TRACE(utf8.toStdString());
        if (caso.esperado) {
            EXPECT_EQ(decodificar_base64(QStringView(texto)), *caso.esperado);
            EXPECT_EQ(decodificar_base64(QByteArrayView(utf8)), *caso.esperado);
        } else {
            EXPECT_THROW(decodificar_base64(QStringView(texto)), std::runtime_error);
            EXPECT_THROW(decodificar_base64(QByteArrayView(utf8)), std::runtime_error);
        }
    }
}

TEST(Base64, IdaEVoltaDeDadosQuaisquer) {
    QRandomGenerator gerador(42);
    for (int tamanho : {0, 1, 2, 3, 4, 5, 57, 58, 59, 1000, 65537}) {
        QByteArray dados(tamanho, Qt::Uninitialized);
        for (char& c : dados) c = static_cast<char>(gerador.bounded(256));
        const QString texto = QString::fromLatin1(codificar_base64(dados));
        // The standard form: the same as Qt's, so no line breaks either.
        EXPECT_EQ(texto.toLatin1(), dados.toBase64());
        EXPECT_FALSE(texto.contains('\n'));
        EXPECT_EQ(decodificar_base64(QStringView(texto)), dados) << tamanho;
        // Line breaks every 76 characters, as some encoders write, read the same.
        QString quebrado;
        for (qsizetype i = 0; i < texto.size(); i += 76) quebrado += texto.mid(i, 76) + "\r\n";
        EXPECT_EQ(decodificar_base64(QStringView(quebrado)), dados) << tamanho;
    }
}

TEST(Base64, FalhaDescreveOProblema) {
    try {
        decodificar_base64(QStringView(u"YWJjZA="));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "o conteúdo em base64 tem enchimento incorreto");
    }
}
