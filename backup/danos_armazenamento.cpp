#include "backup/danos_armazenamento.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "backup/arvore_arquivos.h"

namespace torvelina {

bool log_relata_dano(const QString& texto, bool existia) {
    // The engine's databases write "Corruption: ..." for every damaged record or table they
    // meet, and "dropping N bytes" for what they throw away while recovering a damaged log.
    static const QRegularExpression dano(QStringLiteral("Corruption:|dropping \\d+ bytes"));
    static const QRegularExpression refeito(QStringLiteral("Creating DB .* since it was missing"));
    return dano.match(texto).hasMatch() || (existia && refeito.match(texto).hasMatch());
}

QStringList logs_do_armazenamento(const QString& navegador) {
    QStringList logs;
    const QFileInfoList topo =
        QDir(navegador).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& pasta : topo) {
        if (refeita_pelo_motor(pasta.fileName())) continue;
        QDirIterator it(pasta.absoluteFilePath(), {QStringLiteral("LOG")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) logs << it.next();
    }
    return logs;
}

QStringList logs_com_dano_desde(const QStringList& logs, const QDateTime& desde,
                                const QStringList& no_inicio) {
    QStringList com_dano;
    for (const QString& caminho : logs) {
        QFile log(caminho);
        if (QFileInfo(caminho).lastModified() < desde || !log.open(QIODevice::ReadOnly)) continue;
        // A database's log is small: it is started afresh at each opening.
        if (log_relata_dano(QString::fromUtf8(log.read(1 << 20)), no_inicio.contains(caminho)))
            com_dano << caminho;
    }
    return com_dano;
}

}  // namespace torvelina
