// A copy taken from files the engine is writing: its logs end at a whole record.
#include "backup/retrato_armazenamento.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "arquivos_teste.h"

namespace torvelina {
namespace {

// One record of an engine log: its sum (not checked here), length, type and bytes.
QByteArray registro(int tipo, int tamanho, char byte = 'x') {
    QByteArray r("SOMA");
    r.append(char(tamanho & 0xff)).append(char(tamanho >> 8)).append(char(tipo));
    return r + QByteArray(tamanho, byte);
}

qint64 fim(const QByteArray& log) {
    FimDoLog f;
    for (qint64 i = 0; i < log.size(); i += FimDoLog::BLOCO_LOG)
        f.ler(QByteArrayView(log).sliced(i, std::min(FimDoLog::BLOCO_LOG, log.size() - i)));
    return f.fim();
}

TEST(Retrato, OLogTerminaNoUltimoRegistroInteiro) {
    const QByteArray inteiro = registro(1, 100);  // 107 bytes
    // An entry in fragments across two blocks: its first fills block 1 up to the end.
    const QByteArray primeiro = registro(2, int(FimDoLog::BLOCO_LOG) - 7 - 107);
    const struct {
        const char* caso;
        QByteArray log;
        qint64 fim;
    } casos[] = {
        {"registros inteiros", inteiro + registro(1, 5), 107 + 12},
        {"o último ainda sendo escrito", inteiro + registro(1, 200).left(60), 107},
        {"só o cabeçalho do último", inteiro + registro(1, 9).left(5), 107},
        {"uma entrada sem o seu último fragmento", inteiro + registro(2, 10) + registro(3, 10),
         107},
        {"uma entrada em dois blocos", inteiro + primeiro + registro(4, 20),
         FimDoLog::BLOCO_LOG + 27},
        {"a segunda parte ainda sendo escrita", inteiro + primeiro + registro(4, 20).left(10), 107},
        {"zeros depois do último", inteiro + QByteArray(50, '\0'), 107},
        {"o que não é um log fica inteiro", "local segunda", 13},
        {"vazio", "", 0},
    };
    for (const auto& c : casos) EXPECT_EQ(fim(c.log), c.fim) << c.caso;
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
