#include "backup/alinhar_logs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>

#include "backup/disco.h"
#include "backup/registro_leveldb.h"

namespace torvelina {

QStringList alinhar_logs_do_armazenamento_local(const QString& navegador) {
    QStringList falhas;
    const QDir pasta(QDir(navegador).filePath(QStringLiteral("Local Storage/leveldb")));
    const QFileInfoList logs =
        pasta.entryInfoList({QStringLiteral("*.log")}, QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo& info : logs) {
        const qint64 tamanho = info.size();
        if (tamanho % BLOCO_DO_LOG == 0) continue;
        QFile log(info.absoluteFilePath());
        // Grown in one step (the system fills the new end with zeros), never written in pieces:
        // a log cut inside the filling would put zeros before this run's writes in their block.
        const qint64 alinhado = (tamanho / BLOCO_DO_LOG + 1) * BLOCO_DO_LOG;
        bool feito = log.open(QIODevice::ReadWrite) && log.resize(alinhado);
        if (feito) {
            log.close();
            try {
                forcar_ao_disco(info.absoluteFilePath());
            } catch (const std::exception&) {
                feito = false;
            }
        }
        if (!feito) {
            const QString motivo = log.errorString();
            log.close();
            QFile::resize(info.absoluteFilePath(), tamanho);
            falhas << info.absoluteFilePath() + QStringLiteral(": ") + motivo;
        }
    }
    return falhas;
}

}  // namespace torvelina
