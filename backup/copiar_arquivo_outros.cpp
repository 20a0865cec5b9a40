#include <QFile>
#include <stdexcept>

#include "backup/copiar_arquivo.h"

namespace torvelina {

void copiar_arquivo(const QString& de, const QString& para) {
    QFile origem(de);
    if (!origem.open(QIODevice::ReadOnly))
        throw std::runtime_error("não foi possível ler " + de.toStdString() + ": " +
                                 origem.errorString().toStdString());
    QFile destino(para);
    const auto falhar = [&] {
        throw std::runtime_error("não foi possível gravar " + para.toStdString() + ": " +
                                 destino.errorString().toStdString());
    };
    if (!destino.open(QIODevice::WriteOnly | QIODevice::NewOnly)) falhar();
    for (;;) {
        const QByteArray bloco = origem.read(1 << 20);
        if (bloco.isEmpty()) break;
        if (destino.write(bloco) != bloco.size()) falhar();
    }
    if (origem.error() != QFileDevice::NoError)
        throw std::runtime_error("não foi possível ler " + de.toStdString() + ": " +
                                 origem.errorString().toStdString());
    if (!destino.flush()) falhar();
}

}  // namespace torvelina
