// The sums of the engine's table files that a start takes and compares (`anotar_tabelas`,
// `tabelas_anotadas_alteradas`) over a storage of tables of random bytes (4 MiB each, as the
// engine's compactions leave them), against plain reading of the same files in the same run,
// warm (in the page cache) and cold (the cache forgotten first); then a run's look after a change
// with every table noted; and the start's reading of the database logs for records the engine
// drops without a word (`reparar_logs`, which also mends their ends) against plain reading of those
// logs. None of it holds the start or the window (the copy's thread, the noting's own thread),
// except the logs' reading, before the engine opens them. Run: build/bench/bench_somas_tabelas [MiB
// of tables, default 1024] [MiB of logs, default 32]
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <functional>
#include <stdexcept>

#include "backup/disco.h"
#include "backup/esquecer_cache.h"
#include "backup/registro_leveldb.h"
#include "backup/reparo_logs.h"
#include "backup/somas_tabelas.h"
#include "escrever_arquivo.h"

using namespace torvelina;

namespace {

// Written and forced to the disk, as the engine leaves its files.
void escrever(const QString& caminho, const QByteArray& bytes) {
    bench::escrever(caminho, bytes);
    forcar_ao_disco(caminho);
}

QByteArray aleatorios(qint64 n) {
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
    return b;
}

// A log of whole records, one to a block, as the engine's writer leaves a log of large entries.
QByteArray log_de_registros(qint64 n) {
    constexpr qint64 B = BLOCO_DO_LOG;
    QByteArray log;
    while (log.size() < n) {
        const QByteArray tipo_e_dados = QByteArray(1, 1) + aleatorios(B - 7);
        const std::uint32_t soma = soma_do_registro_leveldb(tipo_e_dados);
        for (int k = 0; k < 4; ++k) log += char(soma >> (8 * k) & 0xFF);
        log += char((B - 7) & 0xFF);
        log += char((B - 7) >> 8 & 0xFF);
        log += tipo_e_dados;
    }
    return log;
}

QStringList arquivos(const QString& pasta, const QString& filtro) {
    QStringList r;
    for (QDirIterator it(pasta, {filtro}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        r << it.next();
    return r;
}

void esquecer(const QStringList& caminhos) {
    for (const QString& c : caminhos) esquecer_cache(c);
}

qint64 ler_tudo(const QStringList& caminhos) {
    qint64 n = 0;
    QByteArray bloco(1 << 20, Qt::Uninitialized);
    for (const QString& c : caminhos) {
        QFile f(c);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("ilegível");
        for (qint64 k; (k = f.read(bloco.data(), bloco.size())) > 0;) n += k;
    }
    return n;
}

// Processor time of the last `medir`, in ms: on a busy machine the wall time of the work that
// computes waits for a processor.
double processador_ms = 0;

double medir(const std::function<void()>& f) {
    QElapsedTimer t;
    const std::clock_t c = std::clock();
    t.start();
    f();
    processador_ms = double(std::clock() - c) * 1000 / CLOCKS_PER_SEC;
    return double(t.nsecsElapsed()) / 1e6;
}

void linha(const char* o_que, double ms, double referencia) {
    std::printf("%-52s %9.1f ms  (%.2f × a leitura; processador %.1f ms)\n", o_que, ms,
                ms / referencia, processador_ms);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qint64 megas_tabelas = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const qint64 megas_logs = argc > 2 ? QByteArray(argv[2]).toLongLong() : 32;
    QTemporaryDir dir;
    const QString pasta = dir.path(), navegador = dir.filePath("navegador");
    constexpr qint64 TABELA = 4 << 20;
    const QByteArray fim("\x57\xfb\x80\x8b\x24\x75\x47\xdb", 8);
    for (qint64 i = 0; i < megas_tabelas / 4; ++i)
        escrever(navegador + QString("/Local Storage/leveldb/%1.ldb").arg(i + 5, 6, 10, QChar('0')),
                 aleatorios(TABELA - 8) + fim);
    for (qint64 i = 0; i < megas_logs / 4; ++i)
        escrever(navegador + QString("/IndexedDB/file__%1.indexeddb.leveldb/000003.log").arg(i),
                 log_de_registros(4 << 20));
    const QStringList tabelas = arquivos(navegador, "*.ldb"), logs = arquivos(navegador, "*.log");
    std::printf("%lld MiB de tabelas (%lld arquivos), %lld MiB de logs\n", megas_tabelas,
                qint64(tabelas.size()), megas_logs);

    for (const bool frio : {true, false}) {
        std::printf("\n%s\n", frio ? "cache frio" : "cache quente");
        const auto preparar = [&] {
            if (frio) esquecer(tabelas);
        };
        preparar();
        const double leitura = medir([&] { ler_tudo(tabelas); });
        linha("leitura das tabelas (referência)", leitura, leitura);
        QFile::remove(pasta + "/somas-tabelas.json");
        preparar();
        linha("anotar todas (nenhuma anotada)", medir([&] { anotar_tabelas(pasta, navegador); }),
              leitura);
        preparar();
        QStringList danos;
        linha("comparar as anotadas (o início seguinte)",
              medir([&] { danos = tabelas_anotadas_alteradas(pasta, navegador); }), leitura);
        if (!danos.isEmpty()) throw std::runtime_error("dano onde não há");
        linha("olhar de novo, todas anotadas (durante a execução)",
              medir([&] { anotar_tabelas(pasta, navegador); }), leitura);
        if (frio) esquecer(logs);
        const double leitura_logs = medir([&] { ler_tudo(logs); });
        linha("leitura dos logs (referência)", leitura_logs, leitura_logs);
        if (frio) esquecer(logs);
        linha("logs lidos à procura de descartes sem aviso", medir([&] {
                  if (!reparar_logs(pasta, navegador, QDateTime::currentDateTime()).danos.isEmpty())
                      throw std::runtime_error("descarte onde não há");
              }),
              leitura_logs);
    }
    return 0;
}
