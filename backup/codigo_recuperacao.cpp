#include "backup/codigo_recuperacao.h"

#include <sodium.h>

#include <QChar>
#include <QStringList>
#include <stdexcept>

namespace torvelina {

namespace {

// Damm's check digit: its table catches every single wrong digit and every swap of two
// neighbours; no library among ours computes one, and it is this table and a loop.
constexpr int DAMM[10][10] = {{0, 3, 1, 7, 5, 9, 8, 6, 4, 2}, {7, 0, 9, 2, 1, 5, 4, 8, 6, 3},
                              {4, 2, 0, 6, 8, 7, 1, 3, 5, 9}, {1, 7, 5, 0, 9, 8, 3, 4, 2, 6},
                              {6, 1, 2, 3, 0, 4, 5, 9, 7, 8}, {3, 6, 7, 4, 2, 0, 9, 5, 8, 1},
                              {5, 8, 6, 9, 7, 2, 0, 1, 3, 4}, {8, 9, 4, 5, 3, 6, 2, 0, 1, 7},
                              {9, 4, 3, 8, 6, 1, 7, 2, 0, 5}, {2, 5, 8, 1, 4, 3, 6, 7, 9, 0}};

// The check of the group at `posicao` (from 1): over its place first, so that a group typed in
// another group's place fails too.
int verificador(int posicao, const QString& algarismos) {
    int interino = DAMM[0][posicao];
    for (const QChar c : algarismos) interino = DAMM[interino][c.digitValue()];
    return interino;
}

QString ordinal(int n) {
    return QString::number(n) + QStringLiteral("º");
}

[[noreturn]] void errado(const QString& motivo) {
    throw CodigoDigitadoErrado("código digitado errado: " + motivo.toStdString());
}

bool separador(char32_t c) {
    return QChar::isSpace(c) || QChar::category(c) == QChar::Punctuation_Dash || c == U'.' ||
           c == U'_';
}

// The digit a typed character stands for, or -1.
int algarismo(char32_t c) {
    // Only category Nd is a digit: digitValue also answers for circled and superscript ones.
    if (QChar::isDigit(c)) return QChar::digitValue(c);
    if (c == U'O' || c == U'o') return 0;
    if (c == U'I' || c == U'i' || c == U'l') return 1;
    return -1;
}

}  // namespace

QString novo_codigo_recuperacao() {
    if (sodium_init() < 0)
        throw std::runtime_error("a biblioteca de criptografia não pôde ser iniciada");
    QString codigo;
    for (int g = 1; g <= GRUPOS_CODIGO; ++g) {
        QString grupo;
        for (int i = 1; i < ALGARISMOS_GRUPO; ++i)
            grupo += QChar(u'0' + static_cast<char16_t>(randombytes_uniform(10)));
        codigo += grupo + QChar(u'0' + static_cast<char16_t>(verificador(g, grupo)));
    }
    return codigo_em_grupos(codigo);
}

QString normalizar_codigo(const QString& digitado) {
    QString algarismos;
    // The groups as the person separated them, to name the one with a digit too many or too few.
    QStringList grupos{QString()};
    for (const char32_t c : digitado.toUcs4()) {
        if (separador(c)) {
            if (!grupos.last().isEmpty()) grupos.append(QString());
            continue;
        }
        const int valor = algarismo(c);
        if (valor < 0)
            errado(QStringLiteral("o código tem só algarismos, e foi digitado “%1”")
                       .arg(QString::fromUcs4(&c, 1)));
        algarismos += QChar(u'0' + static_cast<char16_t>(valor));
        grupos.last() += QChar(u'0' + static_cast<char16_t>(valor));
    }
    if (grupos.last().isEmpty()) grupos.removeLast();
    if (algarismos.isEmpty()) errado(QStringLiteral("nenhum algarismo foi digitado"));
    if (grupos.size() == GRUPOS_CODIGO)
        for (int g = 0; g < GRUPOS_CODIGO; ++g)
            if (grupos[g].size() != ALGARISMOS_GRUPO)
                errado(QStringLiteral("o %1 grupo tem %2 algarismos, e cada grupo tem %3")
                           .arg(ordinal(g + 1))
                           .arg(grupos[g].size())
                           .arg(ALGARISMOS_GRUPO));
    if (algarismos.size() != ALGARISMOS_CODIGO)
        errado(QStringLiteral("o código tem %1 algarismos, e foram digitados %2")
                   .arg(ALGARISMOS_CODIGO)
                   .arg(algarismos.size()));
    QStringList errados;
    for (int g = 0; g < GRUPOS_CODIGO; ++g) {
        const QString grupo = algarismos.mid(g * ALGARISMOS_GRUPO, ALGARISMOS_GRUPO);
        if (verificador(g + 1, grupo) != 0) errados.append(ordinal(g + 1));
    }
    if (errados.size() == 1) errado(QStringLiteral("confira o %1 grupo").arg(errados[0]));
    if (!errados.isEmpty()) {
        const QString ultimo = errados.takeLast();
        errado(QStringLiteral("confira os grupos %1 e %2").arg(errados.join(", "), ultimo));
    }
    return algarismos;
}

QString codigo_em_grupos(const QString& normalizado) {
    QStringList grupos;
    for (qsizetype i = 0; i < normalizado.size(); i += ALGARISMOS_GRUPO)
        grupos.append(normalizado.mid(i, ALGARISMOS_GRUPO));
    return grupos.join(u'-');
}

}  // namespace torvelina
