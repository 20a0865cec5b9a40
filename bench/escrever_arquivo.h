#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <stdexcept>

namespace torvelina::bench {

// Writes `bytes` to `caminho`, its folder made first. Raises std::runtime_error naming the file
// when it cannot be written. Any thread.
inline void escrever(const QString& caminho, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("não foi possível gravar " + caminho.toStdString());
}

}  // namespace torvelina::bench
