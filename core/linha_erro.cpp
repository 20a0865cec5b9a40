/*
 * Joins the whole line into one UTF-8 buffer before a single fwrite, then flushes so it appears at
 * once.
 */
#include "core/linha_erro.h"

#include <cstdio>

#include "core/identidade.h"

namespace torvelina {

void escrever_linha_erro(const QString& linha) {
    const QByteArray texto =
        (QString::fromUtf8(APP_NOME) + QStringLiteral(": ") + linha + u'\n').toUtf8();
    std::fwrite(texto.constData(), 1, size_t(texto.size()), stderr);
    std::fflush(stderr);
}

}  // namespace torvelina
