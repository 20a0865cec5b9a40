// A copy taken from files the engine is writing: its logs end at a whole record.
#include "backup/retrato_armazenamento.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "arquivos_teste.h"
#include "backup/registro_leveldb.h"

namespace torvelina {
namespace {

// One record of an engine log: its sum, length, type and bytes.
QByteArray registro(int tipo, int tamanho, char byte = 'x') {
    const QByteArray tipo_e_dados = QByteArray(1, char(tipo)) + QByteArray(tamanho, byte);
    const std::uint32_t soma = soma_do_registro_leveldb(tipo_e_dados);
    QByteArray r;
    for (int k = 0; k < 4; ++k) r.append(char(soma >> (8 * k) & 0xff));
    r.append(char(tamanho & 0xff)).append(char(tamanho >> 8));
    return r + tipo_e_dados;
}

constexpr qint64 B = BLOCO_DO_LOG;

// The log of a database copied while it was being written ends at its last whole entry, padding
// read past as the engine reads it (a start fills a log to its block's end, and the engine writes
// on after the zeros); a log whose end cannot be read is copied whole, as the engine would read
// the storage's own.
TEST(Retrato, OLogCopiadoTerminaNaUltimaEntradaInteira) {
    const QByteArray inteiro = registro(1, 100);  // 107 bytes
    const QByteArray enchido = inteiro + QByteArray(B - 107, '\0');
    const struct {
        const char* caso;
        QByteArray log;
        qint64 fim;
    } casos[] = {
        {"o último ainda sendo escrito", inteiro + registro(1, 200).left(60), 107},
        {"registros depois do enchimento", enchido + registro(1, 5), B + 12},
        {"depois do enchimento, o último ainda sendo escrito",
         enchido + registro(1, 5) + registro(1, 90).left(30), B + 12},
        {"uma entrada em dois blocos", inteiro + registro(2, int(B) - 7 - 107) + registro(4, 20),
         B + 27},
        {"o que não é um log fica inteiro", "local segunda", 13},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QTemporaryDir raiz;
        const QString de = raiz.filePath("navegador"), para = raiz.filePath("copia");
        teste::escrever(de + "/Local Storage/leveldb/000003.log", c.log);
        teste::escrever(de + "/Local Storage/leveldb/CURRENT", "MANIFEST-000001\n");
        teste::escrever(de + "/Local Storage/leveldb/MANIFEST-000001", registro(1, 30));
        copiar_retrato(de, para);
        EXPECT_EQ(teste::ler(para + "/Local Storage/leveldb/000003.log"), c.log.left(c.fim));
    }
}

// A database's log with a record cut off by the end is copied up to its last whole record; the
// rest of the storage as it is.
TEST(Retrato, CopiaOBancoComOLogCortadoEOsOutrosArquivosInteiros) {
    QTemporaryDir raiz;
    const QString de = raiz.filePath("navegador"), para = raiz.filePath("copia");
    const QByteArray log = registro(1, 100) + registro(1, 300).left(40);
    teste::escrever(de + "/Local Storage/leveldb/000003.log", log);
    teste::escrever(de + "/Local Storage/leveldb/CURRENT", "MANIFEST-000001\n");
    teste::escrever(de + "/Local Storage/leveldb/MANIFEST-000001", registro(1, 30));
    teste::escrever(de + "/Local Storage/leveldb/000002.ldb", QByteArray(4000, 't'));
    teste::escrever(de + "/Cookies", QByteArray(2048, 'c'));
    teste::escrever(de + "/Cookies-journal", QByteArray(512, 'j'));
    teste::escrever(de + "/Cache/Cache_Data/index", "cache");
    bool retratado = false;
    const std::map<QString, Tabela> tabelas = copiar_retrato(de, para, [&] { retratado = true; });
    EXPECT_TRUE(retratado);
    EXPECT_EQ(teste::ler(para + "/Local Storage/leveldb/000003.log"), log.left(107));
    for (const char* f : {"Local Storage/leveldb/CURRENT", "Local Storage/leveldb/MANIFEST-000001",
                          "Local Storage/leveldb/000002.ldb", "Cookies", "Cookies-journal"})
        EXPECT_EQ(teste::ler(para + "/" + f), teste::ler(de + "/" + f)) << f;
    EXPECT_FALSE(QFileInfo::exists(para + "/Cache"));
    // The copy's own files, not links to the storage's: the engine goes on changing those.
    teste::escrever(de + "/Local Storage/leveldb/000002.ldb", "outro");
    EXPECT_EQ(teste::ler(para + "/Local Storage/leveldb/000002.ldb"), QByteArray(4000, 't'));
    if (QFileInfo(de + "/Local Storage/leveldb/000002.ldb").birthTime().isValid()) {
        ASSERT_TRUE(tabelas.contains("Local Storage/leveldb/000002.ldb"));
        EXPECT_EQ(tabelas.at("Local Storage/leveldb/000002.ldb").tamanho, 4000);
    }
}

}  // namespace
}  // namespace torvelina
