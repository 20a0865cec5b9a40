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

EstadoLogs estado_dos_logs(const QString& navegador) {
    EstadoLogs estado;
    const QFileInfoList topo =
        QDir(navegador).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& pasta : topo) {
        if (refeita_pelo_motor(pasta.fileName())) continue;
        QDirIterator it(pasta.absoluteFilePath(), {QStringLiteral("LOG")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo log(it.next());
            estado[log.absoluteFilePath()] = {log.size(), log.lastModified()};
        }
    }
    return estado;
}

QStringList logs_com_dano(const QString& navegador, const EstadoLogs& no_inicio) {
    QStringList com_dano;
    for (const auto& [caminho, agora] : estado_dos_logs(navegador)) {
        const auto antes = no_inicio.find(caminho);
        if (antes != no_inicio.end() && antes->second == agora) continue;
        QFile log(caminho);
        if (!log.open(QIODevice::ReadOnly)) continue;
        // A database's log is small: it is started afresh at each opening.
        if (log_relata_dano(QString::fromUtf8(log.read(1 << 20)), antes != no_inicio.end()))
            com_dano << caminho;
    }
    return com_dano;
}

}  // namespace torvelina
