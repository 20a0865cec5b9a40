#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace torvelina {

// A mistake in how the command was typed: the line says which, in Portuguese.
struct ErroDeUso : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A command's arguments: its options ("--nome VALOR" or "--nome=VALOR", names without the
// dashes) and the other arguments in order.
struct Argumentos {
    QMap<QString, QString> opcoes;
    QStringList posicionais;

    // The option's value, "" when it was not given.
    QString valor(const char* nome) const { return opcoes.value(QString::fromLatin1(nome)); }
    bool tem(const char* nome) const { return opcoes.contains(QString::fromLatin1(nome)); }
};

// Reads the arguments that follow `comando`, which takes the options `conhecidas` (each with one
// value, at most once) and at most `maximo_posicionais` other arguments. Raises ErroDeUso naming
// an unknown or repeated option, a missing value, or an argument too many. Written here because
// QCommandLineParser answers in English and lets a repeated option pass, the last one winning.
Argumentos ler_argumentos(const QString& comando, const QStringList& argumentos,
                          const QStringList& conhecidas, qsizetype maximo_posicionais);

// Raises ErroDeUso naming the first of `obrigatorias` that `a` lacks.
void exigir(const QString& comando, const Argumentos& a, const QStringList& obrigatorias);

}  // namespace torvelina
