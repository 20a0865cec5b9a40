#include "backup/reparo_logs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <exception>

#include "backup/arvore_arquivos.h"
#include "backup/copiar_arquivo.h"
#include "backup/disco.h"
#include "backup/registro_leveldb.h"

namespace torvelina {

namespace {

// The engine's database logs below `navegador`: "000003.log", never its text "LOG".
QStringList logs_leveldb(const QString& navegador) {
    static const QRegularExpression nome(QStringLiteral("^[0-9]+\\.log$"));
    QStringList logs;
    for (const QString& log : arquivos_dos_bancos(navegador, {QStringLiteral("*.log")}))
        if (nome.match(QFileInfo(log).fileName()).hasMatch()) logs << log;
    return logs;
}

// `log` copied whole to `guardado` (its folders made) and forced to the disk.
void guardar(const QString& log, const QString& guardado) {
    const QString pasta = QFileInfo(guardado).absolutePath();
    if (!QDir().mkpath(pasta))
        throw std::runtime_error("não foi possível criar " + pasta.toStdString());
    QFile::remove(guardado);
    copiar_arquivo(log, guardado);
    forcar_ao_disco(guardado);
    forcar_pasta_ao_disco(pasta);
}

}  // namespace

ReparoLogs reparar_logs(const QString& pasta_dados, const QString& navegador,
                        const QDateTime& agora) {
    ReparoLogs r;
    const QString guardados = QDir(pasta_dados)
                                  .filePath(QStringLiteral("danificados/") +
                                            agora.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
    for (const QString& log : logs_leveldb(navegador)) {
        QFile arquivo(log);
        if (!arquivo.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = arquivo.readAll();
        arquivo.close();
        const LeituraRegistro leitura = ler_registro_leveldb(bytes);
        const qint64 tamanho = bytes.size();
        // Whole to its end, padding included: damage in an earlier block, which the engine reads
        // past and reports in its own log, is left to it.
        if (leitura.inteiro == tamanho) continue;
        const QString relativo = QDir(navegador).relativeFilePath(log);
        const QString guardado = QDir(guardados).filePath(relativo);
        const qint64 perdidos = tamanho - leitura.inteiro;
        QString linha =
            relativo + (leitura.so_rasgado
                            ? QStringLiteral(": os últimos %1 bytes são uma gravação interrompida")
                            : QStringLiteral(": %1 bytes ilegíveis no fim do arquivo"))
                           .arg(perdidos);
        try {
            guardar(log, guardado);
            if (!arquivo.resize(leitura.inteiro))
                throw std::runtime_error("não foi possível cortar " + log.toStdString() + ": " +
                                         arquivo.errorString().toStdString());
            forcar_ao_disco(log);
            linha += QStringLiteral(" (o arquivo como estava foi guardado em %1)").arg(guardado);
        } catch (const std::exception& e) {
            linha += QStringLiteral(" (não foi cortado: %1)").arg(QString::fromUtf8(e.what()));
        }
        (leitura.so_rasgado ? r.rasgados : r.danos) << linha;
    }
    return r;
}

}  // namespace torvelina
