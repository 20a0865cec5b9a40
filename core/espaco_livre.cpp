#include "core/espaco_livre.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

namespace torvelina {

qint64 espaco_livre(const QString& caminho) {
    QFileInfo info(caminho);
    // Up to the nearest folder that exists: a download's file or a copy's folder is not made yet.
    QString pasta = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    while (!QFileInfo(pasta).isDir()) {
        const QString acima = QFileInfo(pasta).absolutePath();
        if (acima == pasta) return -1;
        pasta = acima;
    }
    const QStorageInfo disco(pasta);
    if (!disco.isValid() || !disco.isReady()) return -1;
    return disco.bytesAvailable();
}

bool sobraria_espaco(const QString& caminho, qint64 a_gravar, qint64 margem) {
    return sobraria(espaco_livre(caminho), a_gravar, margem);
}

bool sobraria(qint64 livre, qint64 a_gravar, qint64 margem) {
    if (livre < 0) return true;
    a_gravar = std::max<qint64>(a_gravar, 0);
    margem = std::max<qint64>(margem, 0);
    // Both sides within [0, livre]: no sum that could overflow.
    return a_gravar <= livre && margem <= livre - a_gravar;
}

qint64 megas_necessarios(qint64 a_gravar, qint64 margem) {
    constexpr qint64 MIB = 1024 * 1024;
    a_gravar = std::max<qint64>(a_gravar, 0);
    margem = std::max<qint64>(margem, 0);
    // Whole MiB and remainders apart: each part stays far below the limit.
    const qint64 restos = a_gravar % MIB + margem % MIB;
    return a_gravar / MIB + margem / MIB + (restos + MIB - 1) / MIB;
}

bool disco_cheio(const QString& caminho, qint64 a_gravar) {
    // Where the bytes really go, a link followed.
    const QString real = QFileInfo(caminho).canonicalFilePath();
    const qint64 livre = espaco_livre(real.isEmpty() ? caminho : real);
    return livre >= 0 && livre < std::max<qint64>(a_gravar, 1);
}

QString motivo_falha_gravacao(const QFileDevice& f, qint64 a_gravar) {
    return disco_cheio(f.fileName(), a_gravar) ? QStringLiteral("disco cheio") : f.errorString();
}

}  // namespace torvelina
