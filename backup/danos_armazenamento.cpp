#include "backup/danos_armazenamento.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "backup/arvore_arquivos.h"

namespace torvelina {

namespace {

// A log is read this much at a time, and a line longer than this is not kept whole.
constexpr qint64 BLOCO = 1 << 20;
// The bytes that tell one log file from another under the same name: its first line's time.
constexpr qint64 CABECA = 64;
// Damage kept for the question and the refusal: however the logs run on, a bounded list.
constexpr qsizetype MAIS_DANOS = 200, MAIOR_LINHA = 500;

}  // namespace

QStringList linhas_de_dano(const QString& texto, bool existia) {
    // The engine's databases write "Corruption: ..." for every damaged record or table they
    // meet, and "dropping N bytes" for what they throw away while recovering a damaged log.
    static const QRegularExpression dano(QStringLiteral("Corruption:|dropping \\d+ bytes"));
    static const QRegularExpression refeito(QStringLiteral("Creating DB .* since it was missing"));
    // "2026/12/16-08:36:40.402 573d ": when and in which thread.
    static const QRegularExpression prefixo(
        QStringLiteral("^\\d{4}/\\d{2}/\\d{2}-\\d{2}:\\d{2}:\\d{2}\\.\\d+ [0-9a-fA-F]+ "));
    QStringList linhas;
    for (const QString& linha : texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!dano.match(linha).hasMatch() && !(existia && refeito.match(linha).hasMatch()))
            continue;
        QString sem_prefixo = linha;
        sem_prefixo.remove(prefixo);
        linhas << sem_prefixo.trimmed();
    }
    return linhas;
}

bool log_relata_dano(const QString& texto, bool existia) {
    return !linhas_de_dano(texto, existia).isEmpty();
}

EstadoLogs estado_dos_logs(const QString& navegador) {
    EstadoLogs estado;
    // Links followed, as the copies follow them: a folder linked elsewhere is still the engine's.
    for (const QString& caminho : arquivos_dos_bancos(navegador, {QStringLiteral("LOG")})) {
        const QFileInfo log(caminho);
        estado[log.absoluteFilePath()] = {log.size(), log.lastModified()};
    }
    return estado;
}

LeitorLogs::LeitorLogs(QString navegador)
    : navegador_(std::move(navegador)), no_inicio_(estado_dos_logs(navegador_)) {}

QStringList LeitorLogs::danos() {
    for (const auto& [caminho, agora] : estado_dos_logs(navegador_)) {
        const auto antes = no_inicio_.find(caminho);
        // A log as the run found it is an earlier run's, asked about then.
        if (antes != no_inicio_.end() && antes->second == agora && !logs_.contains(caminho))
            continue;
        ler(caminho, logs_[caminho]);
    }
    return danos_;
}

void LeitorLogs::ler(const QString& caminho, Acompanhado& log) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) return;
    // The engine starts a database's log afresh at each opening (the old one becomes LOG.old):
    // another file, shorter or with another first line, is read from its start.
    const QByteArray inicio = arquivo.read(CABECA);
    if (arquivo.size() < log.lido || !inicio.startsWith(log.inicio)) log = Acompanhado{};
    log.inicio = inicio;
    if (!arquivo.seek(log.lido)) return;
    const bool existia = no_inicio_.contains(caminho);
    const QString relativo = QDir(navegador_).relativeFilePath(caminho);
    for (;;) {
        const QByteArray bloco = arquivo.read(BLOCO);
        if (bloco.isEmpty()) break;
        log.lido += bloco.size();
        QByteArray texto = log.resto + bloco;
        const qsizetype fim = texto.lastIndexOf('\n');
        log.resto = fim < 0 ? texto : texto.mid(fim + 1);
        if (log.resto.size() > BLOCO) log.resto.clear();
        if (fim < 0) continue;
        texto.truncate(fim + 1);
        for (const QString& linha : linhas_de_dano(QString::fromUtf8(texto), existia)) {
            const QString dano = relativo + QStringLiteral(": ") + linha.left(MAIOR_LINHA);
            if (danos_.size() < MAIS_DANOS && !danos_.contains(dano)) danos_ << dano;
        }
    }
}

}  // namespace torvelina
