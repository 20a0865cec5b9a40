#include "bridge/indice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace torvelina {

namespace {

[[noreturn]] void invalido(const QString& como) {
    throw std::runtime_error(
        ("a posição da planilha deve ser um número inteiro, e veio " + como).toStdString());
}

// The value as the page wrote it, short enough for a message.
QString descrever(const QJsonValue& valor) {
    if (valor.isUndefined()) return "nada";
    QString texto =
        QString::fromUtf8(QJsonDocument(QJsonArray{valor}).toJson(QJsonDocument::Compact));
    texto = texto.mid(1, texto.size() - 2);
    return texto.size() > 40 ? texto.left(40) + "…" : texto;
}

// Every position of a real list fits well inside this range, and every whole number the page's
// script can hold exactly.
constexpr qint64 LIMITE = qint64(1) << 53;

[[noreturn]] void fora_do_alcance(const QJsonValue& valor) {
    throw std::runtime_error(
        ("a posição da planilha " + descrever(valor) + " está fora de qualquer lista")
            .toStdString());
}

qint64 de_texto(const QString& original) {
    const QString texto = original.trimmed();
    qsizetype i = 0;
    bool negativo = false;
    if (i < texto.size() && (texto[i] == '+' || texto[i] == '-')) negativo = texto[i++] == '-';
    if (i == texto.size()) invalido("o texto " + descrever(original));
    qint64 valor = 0;
    for (; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c < '0' || c > '9') invalido("o texto " + descrever(original));
        valor = valor * 10 + (c.unicode() - '0');
        if (valor > LIMITE) fora_do_alcance(original);
    }
    return negativo ? -valor : valor;
}

}  // namespace

qint64 ler_indice(const QJsonValue& valor) {
    if (valor.isString()) return de_texto(valor.toString());
    if (!valor.isDouble()) invalido(descrever(valor));
    const double numero = valor.toDouble();
    if (!std::isfinite(numero)) invalido(descrever(valor));
    const double inteiro = std::trunc(numero);
    if (std::fabs(inteiro) > double(LIMITE)) fora_do_alcance(valor);
    return static_cast<qint64>(inteiro);
}

qsizetype posicao_na_lista(qint64 indice, qsizetype tamanho) {
    const qint64 posicao = indice < 0 ? indice + tamanho : indice;
    if (posicao < 0 || posicao >= tamanho)
        throw std::runtime_error(
            QString("não há planilha na posição %1: %2 arquivo(s) escolhido(s)")
                .arg(indice)
                .arg(tamanho)
                .toStdString());
    return static_cast<qsizetype>(posicao);
}

}  // namespace torvelina
