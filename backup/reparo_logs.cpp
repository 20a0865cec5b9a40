#include "backup/reparo_logs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <exception>

#include "backup/arvore_arquivos.h"
#include "backup/copiar_arquivo.h"
#include "backup/disco.h"
#include "backup/ligacoes.h"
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

// `pasta` and the folders above it up to `raiz` made as real folders. They are the program's
// own: a link found at any of them (to someone's own folder) is removed as a link, never
// followed, so nothing is written outside the data folder.
void criar_sem_ligacoes(const QString& raiz, const QString& pasta) {
    QString caminho = QDir::cleanPath(raiz);
    const QStringList partes = QDir(raiz).relativeFilePath(pasta).split('/', Qt::SkipEmptyParts);
    for (qsizetype i = -1; i < partes.size(); ++i) {
        if (i >= 0) caminho += '/' + partes[i];
        if (e_ligacao(caminho) && !apagar_arvore(caminho))
            throw std::runtime_error("não foi possível remover o atalho " + caminho.toStdString());
        if (!QFileInfo(caminho).isDir() && !QDir().mkdir(caminho))
            throw std::runtime_error("não foi possível criar " + caminho.toStdString());
    }
}

// `log` copied whole to `guardado` below `raiz` (its folders made) and forced to the disk.
void guardar(const QString& log, const QString& raiz, const QString& guardado) {
    const QString pasta = QFileInfo(guardado).absolutePath();
    criar_sem_ligacoes(raiz, pasta);
    QFile::remove(guardado);
    copiar_arquivo(log, guardado);
    forcar_ao_disco(guardado);
    forcar_pasta_ao_disco(pasta);
}

}  // namespace

ReparoLogs reparar_logs(const QString& pasta_dados, const QString& navegador,
                        const QDateTime& agora) {
    ReparoLogs r;
    const QString danificados = QDir(pasta_dados).filePath(QStringLiteral("danificados"));
    const QString guardados =
        QDir(danificados).filePath(agora.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
    for (const QString& log : logs_leveldb(navegador)) {
        QFile arquivo(log);
        if (!arquivo.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = arquivo.readAll();
        arquivo.close();
        const LeituraRegistro leitura = ler_registro_leveldb(bytes);
        const qint64 tamanho = bytes.size();
        const QString relativo = QDir(navegador).relativeFilePath(log);
        // An earlier block the engine would pass over without a word: asked about, never cut.
        if (const auto n = leitura.descartes_sem_aviso.size(); n > 0) {
            const qint64 primeiro = leitura.descartes_sem_aviso.front();
            r.danos << relativo +
                           (n == 1 ? QStringLiteral(": um trecho ilegível no meio do arquivo, no "
                                                    "byte %1, que o navegador descarta sem avisar")
                                         .arg(primeiro)
                                   : QStringLiteral(": %1 trechos ilegíveis no meio do arquivo, o "
                                                    "primeiro no byte %2, que o navegador descarta "
                                                    "sem avisar")
                                         .arg(n)
                                         .arg(primeiro));
        }
        // Whole to its end, padding included: damage in an earlier block that the engine reads
        // past and reports in its own log is left to it.
        if (leitura.inteiro == tamanho) continue;
        const QString guardado = QDir(guardados).filePath(relativo);
        const qint64 perdidos = tamanho - leitura.inteiro;
        QString linha =
            relativo + (leitura.so_rasgado
                            ? QStringLiteral(": os últimos %1 bytes são uma gravação interrompida")
                            : QStringLiteral(": %1 bytes ilegíveis no fim do arquivo"))
                           .arg(perdidos);
        try {
            guardar(log, danificados, guardado);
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
