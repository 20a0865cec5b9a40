// List positions as the page may send them: any text, and any value the channel's JSON carries.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "bridge/indice.h"
#include "exigir.h"

using namespace torvelina;

namespace {

void verificar(const QJsonValue& valor) {
    qint64 indice = 0;
    try {
        indice = ler_indice(valor);
    } catch (const std::runtime_error&) {
        return;
    }
    EXIGIR(indice >= -(qint64(1) << 53) && indice <= (qint64(1) << 53));
    for (const qsizetype tamanho : {0, 1, 3, 1000}) {
        const bool dentro = indice >= -tamanho && indice < tamanho;
        try {
            const qsizetype posicao = posicao_na_lista(indice, tamanho);
            EXIGIR(dentro && posicao >= 0 && posicao < tamanho);
        } catch (const std::runtime_error&) {
            EXIGIR(!dentro);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const QByteArray bytes(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    verificar(QString::fromUtf8(bytes));
    // The channel reads the page's arguments with Qt's JSON parser.
    const QJsonDocument documento = QJsonDocument::fromJson("[" + bytes + "]");
    for (const QJsonValue& valor : documento.array()) verificar(valor);
    return 0;
}
