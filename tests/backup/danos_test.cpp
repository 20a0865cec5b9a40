// Damage the engine reports only in its storage logs, read from texts it wrote here.
#include "backup/danos_armazenamento.h"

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
    const EstadoLogs inicio = estado_dos_logs(raiz.path());
    EXPECT_EQ(inicio.size(), 3u);
    EXPECT_EQ(logs_com_dano(raiz.path(), inicio), QStringList());

    // The engine opens its databases: one log reports dropped data, one database was made
    // anew, and the page makes a database of its own.
    teste::escrever(local, LOCAL_DANIFICADO);
    teste::escrever(idb, BANCO_NOVO);
    teste::escrever(novo, BANCO_NOVO);
    teste::escrever(n.filePath("Cache/LOG"), BANCO_NOVO);
    QStringList achados = logs_com_dano(raiz.path(), inicio);
    achados.sort();
    EXPECT_EQ(achados, QStringList({idb, local}));
}

}  // namespace
}  // namespace torvelina
