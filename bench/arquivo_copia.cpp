// A copy file for a place outside the computer, from a copy of 50 MB (46 files of random bytes
// and 4 MB of text, as the page's IndexedDB and local storage, plus 200 small files): the time
// to write it and check it from the disk against a plain `cp` of the same bytes followed by the
// same forcing to the disk, alternated in the same run; then opening it with the code (the key's
// derivation with the program's limits) and extracting it; and the second place's whole daily
// step (`copiar_para_outro_lugar`: the place's files looked at, the room checked, the file
// written, checked and found there again) against the same `cp`. Run:
// build/bench/bench_arquivo_copia [folder of the place, default a temporary folder] [rounds,
// default 5]
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "backup/arquivo_copia.h"
#include "backup/codigo_recuperacao.h"
#include "backup/copia_inicio.h"
#include "backup/disco.h"
#include "backup/outro_lugar.h"
#include "escrever_arquivo.h"

using namespace torvelina;

namespace {

using bench::escrever;

QByteArray aleatorios(qint64 n) {
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
    return b;
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms(QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Processor time (user and system) of this process and of its finished children, in ms: on a
// busy machine the wall time of the work that computes waits for a processor, cp's little does not.
double processador() {
    double total = 0;
    for (const int quem : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage u{};
        getrusage(quem, &u);
        total += static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
                 static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir temporaria;
    const QString lugar = args.size() > 1 ? args[1] : temporaria.filePath("lugar");
    const int rodadas = args.size() > 2 ? args[2].toInt() : 5;
    QDir().mkpath(lugar);
    QTemporaryDir dados;

    const QString navegador = dados.filePath("navegador");
    for (int i = 0; i < 46; ++i)
        escrever(
            navegador +
                QString("/IndexedDB/file__0.indexeddb.leveldb/%1.ldb").arg(i, 6, 10, QChar('0')),
            aleatorios(1 << 20));
    escrever(navegador + "/Local Storage/leveldb/000003.log",
             aleatorios(4 << 20).toBase64().left(4 << 20));
    for (int i = 0; i < 200; ++i)
        escrever(navegador + QString("/Session Storage/%1.log").arg(i), aleatorios(4096));
    const Copia copia =
        *copiar_no_inicio(dados.path(), navegador, QDateTime::currentDateTime(), "1.4.2", 0).copia;

    QElapsedTimer t;
    t.start();
    const QString codigo = novo_codigo_recuperacao();
    const ChaveCopias chave = criar_chave_copias(codigo);  // the program's own limits
    const double derivacao = ms(t);

    std::vector<double> gravar, cp, gravar_cpu, cp_cpu;
    QString ultimo;
    qint64 tamanho = 0;
    for (int r = 0; r < rodadas; ++r) {
        ultimo = QDir(lugar).filePath(QString("copia%1").arg(r) + EXTENSAO_ARQUIVO_COPIA);
        double p = processador();
        t.restart();
        tamanho = gravar_arquivo_copia(copia, ultimo, chave);
        gravar.push_back(ms(t));
        gravar_cpu.push_back(processador() - p);

        const QString referencia = QDir(lugar).filePath(QString("cp%1").arg(r));
        p = processador();
        t.restart();
        if (QProcess::execute("cp", {ultimo, referencia}) != 0) {
            std::fprintf(stderr, "cp falhou\n");
            return 1;
        }
        forcar_ao_disco(referencia);
        forcar_pasta_ao_disco(lugar);
        cp.push_back(ms(t));
        cp_cpu.push_back(processador() - p);
        QFile::remove(referencia);
    }

    // The second place's daily step, its file removed between rounds so that each writes it.
    const QString segundo = QDir(lugar).filePath("outro-lugar");
    QDir().mkpath(segundo);
    guardar_outro_lugar(dados.path(), {segundo, chave, QDateTime::currentDateTime()});
    std::vector<double> passo;
    for (int r = 0; r < rodadas; ++r) {
        t.restart();
        const GravacaoOutroLugar g =
            copiar_para_outro_lugar(dados.path(), QDateTime::currentDateTime());
        passo.push_back(ms(t));
        if (g.resultado != GravacaoOutroLugar::Resultado::Gravada) {
            std::fprintf(stderr, "outro lugar: %s\n", qPrintable(g.motivo));
            return 1;
        }
        QFile::remove(g.arquivo);
    }
    QDir(segundo).removeRecursively();

    t.restart();
    const ArquivoCopiaAberto aberto(ultimo, codigo);
    const double abrir = ms(t);
    t.restart();
    aberto.extrair(dados.filePath("trazida"));
    const double extrair = ms(t);
    for (int r = 0; r < rodadas; ++r)
        QFile::remove(QDir(lugar).filePath(QString("copia%1").arg(r) + EXTENSAO_ARQUIVO_COPIA));

    std::printf("lugar: %s\n", qPrintable(lugar));
    std::printf("cópia: %.1f MB em %lld arquivos; arquivo de cópia: %.1f MB\n",
                static_cast<double>(copia.tamanho) / 1e6, copia.arquivos,
                static_cast<double>(tamanho) / 1e6);
    std::printf("medianas de %d rodadas       tempo     processador\n", rodadas);
    std::printf("gravar e conferir do disco: %6.0f ms  %6.0f ms\n", mediana(gravar),
                mediana(gravar_cpu));
    std::printf("cp + forçar ao disco:       %6.0f ms  %6.0f ms\n", mediana(cp), mediana(cp_cpu));
    std::printf("razão: %.2f (tempo)\n", mediana(gravar) / mediana(cp));
    std::printf("passo diário do outro lugar:%6.0f ms  (razão %.2f do cp)\n", mediana(passo),
                mediana(passo) / mediana(cp));
    std::printf("chave do código ao escolher o lugar: %.0f ms\n", derivacao);
    std::printf("abrir com o código: %.0f ms; extrair: %.0f ms (%.2f do cp)\n", abrir, extrair,
                extrair / mediana(cp));
    return 0;
}
