#include "update/marcador_versao.h"

#include <QFile>
#include <QStringDecoder>
#include <stdexcept>

namespace torvelina {

QString texto_pagina(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInvalidToNull);
    QString texto = utf8(bytes);
    texto.remove(QChar(u'\0'));
    return texto;
}

QString marcador_versao(const QString& versao) {
    return QStringLiteral("Versão ") + versao;
}

bool tem_marcador(const QString& arquivo, const QString& versao) {
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("não foi possível ler a página baixada: " +
                                 f.errorString().toStdString());
    return texto_pagina(f.readAll()).contains(marcador_versao(versao));
}

}  // namespace torvelina
