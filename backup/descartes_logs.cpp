#include "backup/descartes_logs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include "backup/arvore_arquivos.h"
#include "backup/registro_leveldb.h"

namespace torvelina {

QStringList descartes_sem_aviso_nos_logs(const QString& navegador) {
    static const QRegularExpression nome(QStringLiteral("^[0-9]+\\.log$"));
    QStringList danos;
    const QFileInfoList topo = QDir(navegador).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& pasta : topo) {
        if (refeita_pelo_motor(pasta.fileName())) continue;
        QDirIterator it(pasta.absoluteFilePath(), {QStringLiteral("*.log")}, QDir::Files,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            const QString log = it.next();
            if (!nome.match(it.fileName()).hasMatch()) continue;
            QFile arquivo(log);
            if (!arquivo.open(QIODevice::ReadOnly)) continue;
            const LeituraRegistro leitura = ler_registro_leveldb(arquivo.readAll());
            if (leitura.descartes_sem_aviso.empty()) continue;
            const auto n = leitura.descartes_sem_aviso.size();
            const qint64 primeiro = leitura.descartes_sem_aviso.front();
            danos << QDir(navegador).relativeFilePath(log) +
                         (n == 1 ? QStringLiteral(": um trecho ilegível no meio do arquivo, no "
                                                  "byte %1, que o navegador descarta sem avisar")
                                       .arg(primeiro)
                                 : QStringLiteral(": %1 trechos ilegíveis no meio do arquivo, o "
                                                  "primeiro no byte %2, que o navegador descarta "
                                                  "sem avisar")
                                       .arg(n)
                                       .arg(primeiro));
        }
    }
    return danos;
}

}  // namespace torvelina
