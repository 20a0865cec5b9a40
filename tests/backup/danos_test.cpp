// Damage the engine reports only in its storage logs, read from texts it wrote here.
#include "backup/alinhar_logs.h"
#include "backup/danos_armazenamento.h"
#include "backup/registro_leveldb.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "arquivos_teste.h"
#include "valores_qt_legiveis.h"

namespace torvelina {
namespace {

// Written by the engine (Qt WebEngine 6.4) after 64 bytes in the middle of a closed program's
// local-storage log were changed; and the new log of an IndexedDB database whose log was
// damaged the same way: the engine deleted the database and made an empty one.
const char* const LOCAL_DANIFICADO =
    "2026/12/16-08:36:40.402 573d Reusing MANIFEST /d/navegador/Local "
    "Storage/leveldb/MANIFEST-000001\n"
    "2026/12/16-08:36:40.402 573d Recovering log #3\n"
    "2026/12/16-08:36:40.402 573d (ignoring error) /d/navegador/Local Storage/leveldb/000003.log: "
    "dropping 20092 bytes; Corruption: checksum mismatch\n"
    "2026/12/16-08:36:40.402 573d Reusing old log /d/navegador/Local Storage/leveldb/000003.log \n";
const char* const LOCAL_SAO =
    "2026/12/16-08:36:29.348 560b Reusing MANIFEST /d/navegador/Local "
    "Storage/leveldb/MANIFEST-000001\n"
    "2026/12/16-08:36:29.348 560b Recovering log #3\n"
    "2026/12/16-08:36:29.349 560b Reusing old log /d/navegador/Local Storage/leveldb/000003.log \n";
const char* const BANCO_NOVO =
    "2026/12/16-08:36:41.524 573e Creating DB /d/navegador/IndexedDB/file__0.indexeddb.leveldb "
    "since it was missing.\n"
    "2026/12/16-08:36:41.528 573e Reusing MANIFEST "
    "/d/navegador/IndexedDB/file__0.indexeddb.leveldb/"
    "MANIFEST-000001\n";

TEST(Danos, OQueOsLogsDoMotorContam) {
    struct Caso {
        const char* nome;
        const char* texto;
        bool existia, dano;
    } casos[] = {
        {"dados descartados do log local", LOCAL_DANIFICADO, true, true},
        {"abertura normal", LOCAL_SAO, true, false},
        {"banco refeito, que existia no início", BANCO_NOVO, true, true},
        {"banco criado pela página nesta execução", BANCO_NOVO, false, false},
        {"tabela danificada", "... Compacting ... Corruption: bad block contents\n", true, true},
        {"vazio", "", true, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(log_relata_dano(QString::fromUtf8(c.texto), c.existia), c.dano) << c.nome;
}

// Only the logs written in this run count: a log that reported damage in an earlier run (which
// was asked about then) does not, nor one in the caches.
TEST(Danos, SoOsLogsEscritosNestaExecucao) {
    QTemporaryDir raiz;
    const QDir n(raiz.path());
    const QString local = n.filePath("Local Storage/leveldb/LOG");
    const QString idb = n.filePath("IndexedDB/file__0.indexeddb.leveldb/LOG");
    const QString antigo = n.filePath("Session Storage/LOG");
    const QString novo = n.filePath("IndexedDB/file__1.indexeddb.leveldb/LOG");
    teste::escrever(local, LOCAL_SAO);
    teste::escrever(idb, LOCAL_SAO);
    teste::escrever(antigo, LOCAL_DANIFICADO);
    teste::escrever(n.filePath("Cache/LOG"), LOCAL_DANIFICADO);
    EXPECT_EQ(estado_dos_logs(raiz.path()).size(), 3u);
    LeitorLogs leitor(raiz.path());
    EXPECT_EQ(leitor.danos(), QStringList());

    // The engine opens its databases: one log reports dropped data, one database was made
    // anew, and the page makes a database of its own.
    teste::escrever(local, LOCAL_DANIFICADO);
    teste::escrever(idb, BANCO_NOVO);
    teste::escrever(novo, BANCO_NOVO);
    teste::escrever(n.filePath("Cache/LOG"), BANCO_NOVO);
    QStringList achados = leitor.danos();
    achados.sort();
    EXPECT_EQ(achados,
              QStringList({"IndexedDB/file__0.indexeddb.leveldb/LOG: Creating DB "
                           "/d/navegador/IndexedDB/file__0.indexeddb.leveldb since it was missing.",
                           "Local Storage/leveldb/LOG: (ignoring error) /d/navegador/Local "
                           "Storage/leveldb/000003.log: dropping 20092 bytes; Corruption: "
                           "checksum mismatch"}));
}

// A database folder linked elsewhere (IndexedDB moved to another disk and linked back): its logs
// are read like any other.
TEST(Danos, LogsDeUmaPastaLigada) {
    QTemporaryDir raiz;
    const QDir n(raiz.filePath("navegador"));
    const QString longe = raiz.filePath("outro disco/IndexedDB");
    teste::escrever(longe + "/file__0.indexeddb.leveldb/LOG", LOCAL_SAO);
    ASSERT_TRUE(QDir().mkpath(n.path()));
    ASSERT_TRUE(QFile::link(longe, n.filePath("IndexedDB")));
    LeitorLogs leitor(n.path());
    EXPECT_EQ(leitor.danos(), QStringList());
    teste::escrever(longe + "/file__0.indexeddb.leveldb/LOG", BANCO_NOVO);
    EXPECT_EQ(
        leitor.danos(),
        QStringList{"IndexedDB/file__0.indexeddb.leveldb/LOG: Creating DB "
                    "/d/navegador/IndexedDB/file__0.indexeddb.leveldb since it was missing."});
}

// The same damage reported at another opening (another time, another thread) reads the same;
// other damage does not.
TEST(Danos, OMesmoDanoEmOutraAberturaEIgual) {
    const QString outra_abertura =
        QString::fromUtf8(LOCAL_DANIFICADO)
            .replace("2026/12/16-08:36:40.402 573d", "2026/12/17-09:01:02.123456 7f00");
    EXPECT_EQ(linhas_de_dano(outra_abertura, true),
              linhas_de_dano(QString::fromUtf8(LOCAL_DANIFICADO), true));
    EXPECT_EQ(linhas_de_dano(outra_abertura, true).size(), 1);
    EXPECT_NE(linhas_de_dano(QString(outra_abertura).replace("20092", "20093"), true),
              linhas_de_dano(QString::fromUtf8(LOCAL_DANIFICADO), true));
}

// A run left open for days: its logs grow far past any first read, and damage written at their
// end is still found; a log the engine starts afresh under the same name is read from its start.
TEST(Danos, SegueCadaLogAteOFimPorMaisQueCresca) {
    QTemporaryDir raiz;
    const QString local = QDir(raiz.path()).filePath("Local Storage/leveldb/LOG");
    teste::escrever(local, LOCAL_SAO);
    LeitorLogs leitor(raiz.path());
    QFile log(local);
    ASSERT_TRUE(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QByteArray compactacao = "2026/12/16-09:00:00.000001 573d Compacting 1@0 + 1@1 files\n";
    for (int i = 0; i < 60000; ++i) log.write(compactacao);  // 3.5 MB
    log.flush();
    EXPECT_EQ(leitor.danos(), QStringList());
    for (int i = 0; i < 30000; ++i) log.write(compactacao);
    // A line cut in two by the moment the log is read.
    log.write("2026/12/18-10:00:00.000002 573d Compaction error: Corrup");
    log.flush();
    EXPECT_EQ(leitor.danos(), QStringList());
    log.write("tion: bad block contents\n");
    log.close();
    EXPECT_EQ(leitor.danos(),
              QStringList{"Local Storage/leveldb/LOG: Compaction error: Corruption: bad block "
                          "contents"});

    // The database opened again in the same run: a new log, shorter, damage at its start.
    teste::escrever(local, LOCAL_DANIFICADO);
    EXPECT_EQ(leitor.danos().size(), 2);
}
}  // namespace
}  // namespace torvelina

namespace torvelina {
namespace {

// Each local storage log ends at a block's end, its bytes kept and zeros after them; a log already
// there, and the logs of other databases, are not touched.
TEST(Danos, LogsDoArmazenamentoLocalTerminamNoFimDeUmBloco) {
    const QTemporaryDir dir;
    const QString local = dir.path() + "/Local Storage/leveldb/";
    const QString outro = dir.path() + "/IndexedDB/file__0.indexeddb.leveldb/000003.log";
    struct Caso {
        const char* nome;
        qint64 antes, depois;
    };
    const Caso casos[] = {{"000003.log", 700, BLOCO_DO_LOG},
                          {"000004.log", BLOCO_DO_LOG, BLOCO_DO_LOG},
                          {"000005.log", BLOCO_DO_LOG + 1, 2 * BLOCO_DO_LOG},
                          {"000006.log", 0, 0}};
    for (const Caso& c : casos) teste::escrever(local + c.nome, QByteArray(c.antes, 'x'));
    teste::escrever(local + "MANIFEST-000001", "m");
    teste::escrever(outro, "abc");
    EXPECT_EQ(alinhar_logs_do_armazenamento_local(dir.path()), QStringList());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QByteArray agora = teste::ler(local + c.nome);
        EXPECT_EQ(agora.size(), c.depois);
        EXPECT_EQ(agora.left(c.antes), QByteArray(c.antes, 'x'));
        EXPECT_EQ(agora.mid(c.antes), QByteArray(c.depois - c.antes, '\0'));
    }
    EXPECT_EQ(teste::ler(local + "MANIFEST-000001"), "m");
    EXPECT_EQ(teste::ler(outro), "abc");
}

}  // namespace
}  // namespace torvelina
