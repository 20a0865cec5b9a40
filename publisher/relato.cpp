#include "publisher/relato.h"

namespace torvelina {

namespace {

// A failure is one line whatever its parts hold.
QString uma_linha(QString texto) {
    texto.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return texto;
}

}  // namespace

void Relato::falha(const QString& problema_e_correcao) {
    ++falhas_;
    erros_ << "erro: " << uma_linha(problema_e_correcao).toStdString() << std::endl;
}

void Relato::aviso(const QString& texto) {
    erros_ << "aviso: " << uma_linha(texto).toStdString() << std::endl;
}

void Relato::linha(const QString& texto) {
    saida_ << texto.toStdString() << std::endl;
}

}  // namespace torvelina
