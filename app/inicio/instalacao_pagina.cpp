/*
 * Decides whether the installed page must be replaced, by comparing the program's version with the
 * recorded one. A replacement is read whole into memory before the destination is written, so an
 * unreadable source leaves the installed page as it was.
 */
#include "app/inicio/instalacao_pagina.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "core/arquivo_inteiro.h"
#include "core/identidade.h"
#include "core/pastas.h"
#include "versions/registro.h"

namespace torvelina {

namespace {

// An interrupted copy never leaves a truncated page under the page's name.
void copiar_pagina(const QString& origem, const QString& destino) {
    QFile entrada(origem);
    if (!entrada.open(QIODevice::ReadOnly))
        throw std::runtime_error("a página do sistema não foi encontrada em " +
                                 origem.toStdString() + " (" + entrada.errorString().toStdString() +
                                 ")");
    const QByteArray conteudo = entrada.readAll();
    // readAll reports no failure itself and may return only part of the page; without this check
    // that part would be installed.
    if (entrada.error() != QFileDevice::NoError)
        throw std::runtime_error("não foi possível ler " + origem.toStdString() + ": " +
                                 entrada.errorString().toStdString());
    gravar_arquivo_inteiro(destino, conteudo, destino);
}

}  // namespace

QString preparar_html() {
    const Pastas& p = pastas();
    if (!QDir().mkpath(p.PASTA_APP))
        throw std::runtime_error("não foi possível criar a pasta " + p.PASTA_APP.toStdString());
    const QString alvo = caminho_pagina_instalada();
    const json html = versao_html_registrada();
    // The comparison is strict: an equal or older program keeps the page already there.
    if (!QFileInfo::exists(alvo) ||
        numeros_versao(QString::fromUtf8(VERSAO)) > numeros_versao(html)) {
        // Copy first, record after: if the copy throws, the old version stays recorded and the
        // next call tries again.
        copiar_pagina(QDir(p.BASE).filePath(ARQ_HTML), alvo);
        definir_versao_html(QString::fromUtf8(VERSAO));
    }
    return alvo;
}

}  // namespace torvelina
