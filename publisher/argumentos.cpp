#include "publisher/argumentos.h"

namespace torvelina {

namespace {

std::string texto(const QString& s) {
    return s.toStdString();
}

QString lista(const QStringList& nomes) {
    QStringList com_tracos;
    for (const QString& n : nomes) com_tracos << QStringLiteral("--") + n;
    return com_tracos.join(QStringLiteral(", "));
}

}  // namespace

Argumentos ler_argumentos(const QString& comando, const QStringList& argumentos,
                          const QStringList& conhecidas, qsizetype maximo_posicionais) {
    Argumentos a;
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const QString& arg = argumentos[i];
        if (!arg.startsWith(QStringLiteral("--"))) {
            if (a.posicionais.size() >= maximo_posicionais)
                throw ErroDeUso("argumento a mais para " + texto(comando) + ": \"" + texto(arg) +
                                "\"");
            a.posicionais << arg;
            continue;
        }
        const qsizetype igual = arg.indexOf(QLatin1Char('='));
        const QString nome = arg.mid(2, igual < 0 ? -1 : igual - 2);
        if (!conhecidas.contains(nome))
            throw ErroDeUso("opção desconhecida \"" + texto(arg.left(igual < 0 ? -1 : igual)) +
                            "\"; " + texto(comando) +
                            (conhecidas.isEmpty() ? std::string(" não tem opções")
                                                  : " aceita " + texto(lista(conhecidas))));
        if (a.opcoes.contains(nome))
            throw ErroDeUso("a opção --" + texto(nome) + " foi dada duas vezes");
        QString valor;
        if (igual >= 0) {
            valor = arg.mid(igual + 1);
        } else if (i + 1 < argumentos.size() &&
                   !argumentos[i + 1].startsWith(QStringLiteral("--"))) {
            valor = argumentos[++i];
        } else {
            throw ErroDeUso("falta o valor de --" + texto(nome));
        }
        if (valor.isEmpty()) throw ErroDeUso("o valor de --" + texto(nome) + " está vazio");
        a.opcoes.insert(nome, valor);
    }
    return a;
}

void exigir(const QString& comando, const Argumentos& a, const QStringList& obrigatorias) {
    for (const QString& nome : obrigatorias)
        if (!a.opcoes.contains(nome))
            throw ErroDeUso(texto(comando) + " precisa de --" + texto(nome));
}

}  // namespace torvelina
