#include "core/espaco_livre.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <limits>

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
    const qint64 livre = espaco_livre(caminho);
    return livre < 0 || livre - a_gravar >= margem;
}

qint64 mb_necessarios(qint64 a_gravar, qint64 margem) {
    constexpr qint64 MB = 1024 * 1024;
    constexpr qint64 MAXIMO = std::numeric_limits<qint64>::max();
    const qint64 a = std::max<qint64>(a_gravar, 0), b = std::max<qint64>(margem, 0);
    const qint64 total = a > MAXIMO - b ? MAXIMO : a + b;
    return total / MB + (total % MB != 0);
}

}  // namespace torvelina
