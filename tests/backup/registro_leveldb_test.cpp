// The engine's database logs read through their records, and their damaged or torn ends cut back
// before the padding that follows them at start.
#include "backup/registro_leveldb.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

#include "arquivos_teste.h"
#include "backup/alinhar_logs.h"
#include "backup/reparo_logs.h"
#include "valores_qt_legiveis.h"

namespace torvelina {
namespace {

constexpr qint64 B = BLOCO_DO_LOG;

// `log` with one more entry, written as the engine's writer does at the end of the file: a
// block's tail shorter than a header filled with zeros, an entry too long for its block split
// into a first, middle and last fragments.
QByteArray escrever(QByteArray log, const QByteArray& dados) {
    qint64 feito = 0;
    bool primeiro = true;
    do {
        const qint64 resta = B - log.size() % B;
        if (resta < 7) {
            log += QByteArray(resta, '\0');
            continue;
        }
        const qint64 parte = std::min<qint64>(dados.size() - feito, resta - 7);
        const bool ultimo = feito + parte == dados.size();
        const char tipo = primeiro && ultimo ? 1 : primeiro ? 2 : ultimo ? 4 : 3;
        const QByteArray tipo_e_dados = QByteArray(1, tipo) + dados.mid(feito, parte);
        const std::uint32_t soma = soma_do_registro_leveldb(tipo_e_dados);
        for (int k = 0; k < 4; ++k) log += char(soma >> (8 * k) & 0xFF);
        log += char(parte & 0xFF);
        log += char(parte >> 8 & 0xFF);
        log += tipo_e_dados;
        feito += parte;
        primeiro = false;
    } while (feito < dados.size());
    return log;
}

// `log` filled with zeros to its block's end, as the start leaves it.
QByteArray alinhado(const QByteArray& log) {
    return log.size() % B == 0 ? log : log + QByteArray(B - log.size() % B, '\0');
}

QByteArray valor(char c, qint64 n) {
    return QByteArray(n, c);
}

// The entries a log reads, each its first byte and size.
QStringList entradas(const QByteArray& log, LeituraRegistro* leitura = nullptr) {
    QStringList lidas;
    const LeituraRegistro r = percorrer_registro_leveldb(log, [&](QByteArrayView d, qint64) {
        lidas << QString("%1%2").arg(d.isEmpty() ? '-' : d[0]).arg(d.size());
    });
    if (leitura) *leitura = r;
    return lidas;
}

// Logs as the engine and the start leave them, and as damage and power cuts do: where the whole
// entries end, and whether what follows is only a write cut off.
TEST(RegistroLeveldb, LeComoOMotor) {
    const QByteArray dois = escrever(escrever({}, valor('a', 100)), valor('b', 200));
    const qint64 fim_dois = dois.size();
    // An entry ending 3 bytes before its block's end: the tail is skipped.
    const QByteArray cauda = escrever(escrever({}, valor('a', B - 7 - 3)), valor('b', 10));
    const QByteArray longo = escrever(dois, valor('c', 70000));  // first, middle, last
    const QByteArray enchido = alinhado(dois);
    const QByteArray depois = escrever(escrever(enchido, valor('d', 300)), valor('e', 5));
    const qint64 fim_d = enchido.size() + 7 + 300;
    QByteArray podre = depois;
    podre[fim_d + 9] = ~podre[fim_d + 9];  // the data of the last record
    QByteArray d_podre = depois;
    d_podre[B + 7 + 5] = ~d_podre[B + 7 + 5];
    QByteArray antes = depois;
    antes[120] = ~antes[120];  // in the padded block, which the engine drops, then reads on
    QByteArray zero_no_meio = escrever(dois, valor('z', 50));
    for (qint64 k = fim_dois; k < fim_dois + 7; ++k) zero_no_meio[k] = 0;  // its header rotted
    QByteArray soma_na_cabeca = enchido;
    soma_na_cabeca[fim_dois] = 0x5a;  // padding's header: its sum is not read
    QByteArray tipo_errado = dois;
    tipo_errado[107 + 6] = 9;

    struct Caso {
        const char* nome;
        QByteArray log;
        QStringList lidas;
        qint64 inteiro;
        bool so_rasgado;
    } casos[] = {
        {"vazio", {}, {}, 0, true},
        {"duas entradas", dois, {"a100", "b200"}, fim_dois, true},
        {"cauda do bloco", cauda, {"a32758", "b10"}, cauda.size(), true},
        {"entrada em fragmentos", longo, {"a100", "b200", "c70000"}, longo.size(), true},
        {"enchido até o fim do bloco", enchido, {"a100", "b200"}, B, true},
        {"enchido e escrito depois", depois, {"a100", "b200", "d300", "e5"}, depois.size(), true},
        {"zeros até o fim do arquivo, antes do fim do bloco",
         dois + QByteArray(500, '\0'),
         {"a100", "b200"},
         fim_dois,
         true},
        {"soma no cabeçalho do enchimento", soma_na_cabeca, {"a100", "b200"}, B, true},
        {"cabeçalho cortado", depois.left(fim_d + 3), {"a100", "b200", "d300"}, fim_d, true},
        {"registro cortado", depois.left(depois.size() - 2), {"a100", "b200", "d300"}, fim_d, true},
        {"entrada cortada entre fragmentos", longo.left(B + 100), {"a100", "b200"}, fim_dois, true},
        {"último registro apodrecido", podre, {"a100", "b200", "d300"}, fim_d, false},
        {"dano num bloco anterior", antes, {"a100", "d300", "e5"}, depois.size(), true},
        {"cabeçalho zerado com registros depois", zero_no_meio, {"a100", "b200"}, fim_dois, false},
        {"tipo desconhecido", tipo_errado, {"a100"}, 107, false},
        {"apodrecido antes de uma gravação cortada",
         d_podre.left(d_podre.size() - 2),
         {"a100", "b200"},
         B,
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        LeituraRegistro r;
        EXPECT_EQ(entradas(c.log, &r), c.lidas);
        EXPECT_EQ(r.inteiro, c.inteiro);
        EXPECT_EQ(r.so_rasgado, c.so_rasgado);
        EXPECT_EQ(ler_registro_leveldb(c.log).inteiro, c.inteiro);
    }
}

// The offsets given with the entries: a log read while the engine writes, cut at any byte, ends
// its whole part at the last entry read, and what follows is a write cut off.
TEST(RegistroLeveldb, OFimDeCadaEntradaEOndeCortar) {
    QByteArray log;
    for (int n = 0; n < 12; ++n) log = escrever(log, valor('a' + n, 900 + 4000 * n));
    std::vector<qint64> fins;
    percorrer_registro_leveldb(log, [&](QByteArrayView, qint64 fim) { fins.push_back(fim); });
    ASSERT_EQ(fins.size(), 12u);
    EXPECT_EQ(fins.back(), log.size());
    for (qint64 corte = 0; corte <= log.size(); corte += 997) {
        const LeituraRegistro r = ler_registro_leveldb(QByteArrayView(log).first(corte));
        qint64 esperado = 0;
        for (const qint64 f : fins)
            if (f <= corte) esperado = f;
        ASSERT_EQ(r.inteiro, esperado) << corte;
        ASSERT_TRUE(r.so_rasgado) << corte;
    }
}

// At start, each log cut back to its whole entries (the bytes lost asked about, a write cut off
// only told), then filled to its block's end: the engine's next entry is read after it, and the
// next start finds nothing to do. Padding is never cut away, nor a log kept aside for it.
TEST(RegistroLeveldb, CortarEDepoisEncherNaAbertura) {
    const QByteArray dois = escrever(escrever({}, valor('a', 100)), valor('b', 200));
    const QByteArray depois = escrever(alinhado(dois), valor('d', 300));
    QByteArray podre = depois;
    podre[depois.size() - 3] = ~podre[depois.size() - 3];
    struct Caso {
        const char* nome;
        QByteArray log;
        QStringList lidas;  // after the cure and one entry ("n5") the engine appends
        bool dano, rasgado;
    } casos[] = {
        {"inteiro", dois, {"a100", "b200", "n5"}, false, false},
        {"enchido", alinhado(dois), {"a100", "b200", "n5"}, false, false},
        {"enchido e escrito depois", depois, {"a100", "b200", "d300", "n5"}, false, false},
        {"gravação cortada depois do enchimento",
         depois.left(depois.size() - 2),
         {"a100", "b200", "n5"},
         false,
         true},
        {"apodrecido no fim", podre, {"a100", "b200", "n5"}, true, false},
        {"zeros depois do último registro, antes do fim do bloco",
         dois + QByteArray(500, '\0'),
         {"a100", "b200", "n5"},
         false,
         true},
    };
    const QDateTime agora(QDate(2026, 3, 4), QTime(9, 0));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QTemporaryDir raiz;
        const QString navegador = raiz.filePath("navegador");
        const QString local = navegador + "/Local Storage/leveldb/000003.log";
        teste::escrever(local, c.log);
        teste::escrever(navegador + "/Local Storage/leveldb/LOG", "texto do motor");
        for (int inicio = 0; inicio < 2; ++inicio) {
            const ReparoLogs r = reparar_logs(raiz.path(), navegador, agora.addDays(inicio));
            EXPECT_EQ(alinhar_logs_do_armazenamento_local(navegador), QStringList());
            const QByteArray curado = teste::ler(local);
            EXPECT_EQ(curado.size() % B, 0);
            const bool primeiro = inicio == 0;
            EXPECT_EQ(r.danos.size(), primeiro && c.dano ? 1 : 0)
                << r.danos.join("\n").toStdString();
            EXPECT_EQ(r.rasgados.size(), primeiro && c.rasgado ? 1 : 0);
            if (primeiro) {
                const QString guardado = raiz.filePath(
                    "danificados/2026-03-04_09-00-00/Local "
                    "Storage/leveldb/000003.log");
                EXPECT_EQ(teste::ler(guardado), c.dano || c.rasgado ? c.log : QByteArray());
            }
            if (primeiro) {
                const QByteArray escrito = escrever(curado, valor('n', 5));
                EXPECT_EQ(entradas(escrito), c.lidas);
                teste::escrever(local, escrito);  // the engine's run
            }
        }
        EXPECT_FALSE(QDir(raiz.filePath("danificados/2026-03-05_09-00-00")).exists());
    }
}

// Records lost in an earlier block that the engine passes over without a word: a block that
// starts with zeros (a zeroed sector at its start, or the whole block), or a header of zeros with
// records after it in its block. Padding, damage the engine logs (a wrong sum) and the end of a
// log (cut back at start) are not such; the storage's logs with them are named, one line each.
TEST(RegistroLeveldb, DescartesSemAvisoNoMeio) {
    QByteArray log;
    for (int n = 0; log.size() < 3 * B + B / 2; ++n) log = escrever(log, valor('a' + n % 26, 1000));
    std::vector<qint64> fins;
    percorrer_registro_leveldb(log, [&](QByteArrayView, qint64 fim) { fins.push_back(fim); });
    const auto zerar = [](QByteArray b, qint64 de, qint64 n) {
        for (qint64 k = de; k < de + n; ++k) b[k] = 0;
        return b;
    };
    // A header inside block `b`, with room for a sector after it in the block.
    const auto cabeca_no_bloco = [&](qint64 b) {
        return *std::find_if(fins.begin(), fins.end(), [b](qint64 f) {
            return f > b * B + 100 && f < (b + 1) * B - 4096 - 7;
        });
    };
    const qint64 cabeca_no_meio = cabeca_no_bloco(1);
    const qint64 cabeca_no_fim = cabeca_no_bloco(3);
    QByteArray soma_errada = log;
    soma_errada[B + 500] = ~soma_errada[B + 500];
    struct Caso {
        const char* nome;
        QByteArray log;
        std::vector<qint64> descartes;
    } casos[] = {
        {"inteiro", log, {}},
        {"enchido até o fim do bloco", alinhado(log), {}},
        {"setor zerado no início de um bloco", zerar(log, B, 4096), {B}},
        {"bloco inteiro zerado", zerar(log, B, B), {B}},
        {"setor zerado sobre um cabeçalho no meio do bloco",
         zerar(log, cabeca_no_meio, 4096),
         {cabeca_no_meio}},
        {"soma errada no meio, que o motor relata", soma_errada, {}},
        {"cabeçalho zerado no último bloco, com registros depois",
         zerar(log, cabeca_no_fim, 7),
         {}},
        {"blocos inteiros de zeros depois da última entrada",
         alinhado(log) + QByteArray(2 * B, '\0'),
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(ler_registro_leveldb(c.log).descartes_sem_aviso, c.descartes);
    }

    const QTemporaryDir raiz;
    const QString navegador = raiz.filePath("navegador");
    teste::escrever(navegador + "/Local Storage/leveldb/000003.log", zerar(log, B, 4096));
    teste::escrever(navegador + "/IndexedDB/file__0.indexeddb.leveldb/000005.log", log);
    teste::escrever(navegador + "/IndexedDB/file__0.indexeddb.leveldb/000007.log",
                    zerar(zerar(log, B, 4096), cabeca_no_bloco(2), 4096));
    EXPECT_EQ(reparar_logs(raiz.path(), navegador, QDateTime(QDate(2026, 3, 1), QTime(9, 0))).danos,
              QStringList({"IndexedDB/file__0.indexeddb.leveldb/000007.log: 2 trechos ilegíveis "
                           "no meio do arquivo, o primeiro no byte 32768, que o navegador "
                           "descarta sem avisar",
                           "Local Storage/leveldb/000003.log: um trecho ilegível no meio do "
                           "arquivo, no byte 32768, que o navegador descarta sem avisar"}));
}

}  // namespace
}  // namespace torvelina
