// The copy of the engine's storage at start: what it holds, when it is made, which copies
// rotation keeps over weeks of starts, a copy cut off by a kill, and a nearly full disk.
#include "backup/copias.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>

#include "armazenamento_teste.h"
#include "backup/copia_inicio.h"
#include "backup/decisoes_copia.h"
#include "disco_pequeno.h"
#include "valores_qt_legiveis.h"

namespace torvelina {
namespace {

using teste::armazenamento_falso;
using teste::marca_local;

QDateTime as(int ano, int mes, int dia, int hora = 8) {
    return QDateTime(QDate(ano, mes, dia), QTime(hora, 0));
}

struct Dados {
    QTemporaryDir raiz;
    QString pasta = raiz.path();
    QString navegador = QDir(pasta).filePath("navegador");
    QString copias = pasta_copias(pasta);
};

TEST(CopiaInicio, CopiaOsDadosDaPaginaSemOsCachesComSeuRegistro) {
    Dados d;
    armazenamento_falso(d.navegador, "segunda");
    const CopiaDoInicio r = copiar_no_inicio(d.pasta, d.navegador, as(2026, 3, 2), "1.4.2", 0);
    ASSERT_EQ(r.resultado, CopiaDoInicio::Resultado::Feita);

    const std::vector<Copia> lista = listar_copias(d.copias);
    ASSERT_EQ(lista.size(), 1u);
    const Copia& c = lista[0];
    EXPECT_EQ(c.feita, as(2026, 3, 2));
    EXPECT_EQ(c.versao, "1.4.2");
    EXPECT_EQ(c.tipo, Copia::Tipo::Copia);
    EXPECT_FALSE(c.danificada);
    EXPECT_EQ(marca_local(c.navegador()), "local segunda");
    EXPECT_TRUE(
        QFileInfo::exists(c.navegador() + "/IndexedDB/file__0.indexeddb.leveldb/000003.log"));
    EXPECT_TRUE(QFileInfo::exists(c.navegador() + "/Preferences"));
    for (const char* cache : {"Cache", "Code Cache", "GPUCache", "blob_storage", "GrShaderCache"})
        EXPECT_FALSE(QFileInfo::exists(c.navegador() + "/" + cache)) << cache;
    // The page's data alone: "local segunda", "idb segunda", "{}".
    EXPECT_EQ(c.tamanho, 13 + 11 + 16 + 2);
    EXPECT_EQ(r.tamanho, c.tamanho);
#ifdef Q_OS_UNIX
    EXPECT_EQ(QFileInfo(d.copias).permissions() & 0x0077, 0);
    EXPECT_EQ(QFileInfo(c.pasta).permissions() & 0x0077, 0);
#endif

    // The same day and version: no second copy; the storage itself is never changed.
    armazenamento_falso(d.navegador, "segunda, mais tarde");
    EXPECT_EQ(copiar_no_inicio(d.pasta, d.navegador, as(2026, 3, 2, 18), "1.4.2", 0).resultado,
              CopiaDoInicio::Resultado::Dispensada);
    EXPECT_EQ(listar_copias(d.copias).size(), 1u);
    EXPECT_EQ(marca_local(d.navegador), "local segunda, mais tarde");
}

TEST(CopiaInicio, QuandoCopiar) {
    Copia de_ontem;
    de_ontem.feita = as(2026, 3, 1, 23);
    de_ontem.versao = "1.4.2";
    Copia de_hoje = de_ontem;
    de_hoje.feita = as(2026, 3, 2, 0);
    Copia substituidos_hoje = de_hoje;
    substituidos_hoje.tipo = Copia::Tipo::Substituidos;
    const QDateTime agora = as(2026, 3, 2, 9);
    struct Caso {
        const char* nome;
        std::vector<Copia> copias;
        QString versao;
        bool ha_dados, copiar;
    } casos[] = {
        {"nenhuma cópia", {}, "1.4.2", true, true},
        {"nada a copiar", {}, "1.4.2", false, false},
        {"a mais nova é de ontem", {de_ontem}, "1.4.2", true, true},
        {"a mais nova é de hoje", {de_hoje, de_ontem}, "1.4.2", true, false},
        {"hoje, por outra versão (mais nova)", {de_hoje}, "1.5.0", true, true},
        {"hoje, por outra versão (mais antiga)", {de_hoje}, "1.4.1", true, true},
        {"só dados substituídos hoje", {substituidos_hoje, de_ontem}, "1.4.2", true, true},
        {"de ontem, mas nada a copiar", {de_ontem}, "1.4.2", false, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(precisa_copiar(c.copias, agora, c.versao, c.ha_dados), c.copiar) << c.nome;
}

// Starts on every day but Sundays for eight weeks, a new version on one of them: what is left
// is the 7 newest copies and the newest of each of the 4 calendar weeks before them, and each
// copy holds that day's data.
TEST(CopiaInicio, RotacaoAoLongoDeDiasESemanas) {
    Dados d;
    QString versao = "1.4.2";
    for (QDate dia(2026, 1, 5); dia <= QDate(2026, 2, 28); dia = dia.addDays(1)) {
        if (dia.dayOfWeek() == Qt::Sunday) continue;
        const QByteArray marca = dia.toString(Qt::ISODate).toUtf8();
        armazenamento_falso(d.navegador, marca);
        copiar_no_inicio(d.pasta, d.navegador, QDateTime(dia, QTime(8, 0)), versao, 0);
        if (dia == QDate(2026, 2, 26)) {
            versao = "1.5.0";  // an update, opened the same day
            copiar_no_inicio(d.pasta, d.navegador, QDateTime(dia, QTime(10, 0)), versao, 0);
        }
        ASSERT_LE(listar_copias(d.copias).size(), 11u) << marca.toStdString();
    }
    QStringList feitas, marcas;
    for (const Copia& c : listar_copias(d.copias)) {
        feitas << c.feita.toString("MM-dd HH") + " " + c.versao;
        marcas << QString::fromUtf8(marca_local(c.navegador()));
    }
    EXPECT_EQ(
        feitas,
        QStringList({"02-28 08 1.5.0", "02-27 08 1.5.0", "02-26 10 1.5.0", "02-26 08 1.4.2",
                     "02-25 08 1.4.2", "02-24 08 1.4.2", "02-23 08 1.4.2",
                     // Saturdays, the newest of the weeks before Monday 23rd.
                     "02-21 08 1.4.2", "02-14 08 1.4.2", "02-07 08 1.4.2", "01-31 08 1.4.2"}));
    EXPECT_EQ(marcas.first(), "local 2026-02-28");
    EXPECT_EQ(marcas.last(), "local 2026-01-31");
}

// A copy is made in a process of its own and killed (SIGKILL) halfway: it is never listed, and
// the next start removes what is left of it and makes a whole one.
TEST(CopiaInicio, CopiaCortadaNoMeioNuncaAparece) {
    Dados d;
    const QByteArray mega(1 << 20, 'd');
    for (int i = 0; i < 80; ++i)
        teste::escrever(QDir(d.navegador).filePath(QString("IndexedDB/db/%1.ldb").arg(i)), mega);
    QProcess filho;
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert("TORVELINA_TESTE_PASTA", d.pasta);
    filho.setProcessEnvironment(amb);
    filho.start(QString::fromStdString(::testing::internal::GetArgvs().at(0)),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=CopiaInicio.DISABLED_Copiar"});
    ASSERT_TRUE(filho.waitForStarted());
    // Killed once part of the copy is on the disk.
    QDeadlineTimer prazo(60000);
    bool no_meio = false;
    while (!no_meio && !prazo.hasExpired() && filho.state() == QProcess::Running) {
        int arquivos = 0;
        for (QDirIterator it(d.copias, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext(); it.next())
            ++arquivos;
        no_meio = arquivos >= 5;
        if (!no_meio) QThread::msleep(2);
    }
    ASSERT_TRUE(no_meio) << "the copy ended before it could be killed";
    filho.kill();
    filho.waitForFinished();

    EXPECT_TRUE(listar_copias(d.copias).empty());
    EXPECT_EQ(QDir(d.copias).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
    const CopiaDoInicio r = copiar_no_inicio(d.pasta, d.navegador, as(2026, 3, 2), "1.4.2", 0);
    EXPECT_EQ(r.resultado, CopiaDoInicio::Resultado::Feita);
    EXPECT_EQ(QDir(d.copias).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(r.copia->pasta).fileName()});
    EXPECT_EQ(listar_copias(d.copias).at(0).tamanho, 80 << 20);
}

// The killed process of the test above.
TEST(CopiaInicio, DISABLED_Copiar) {
    const QString pasta = qEnvironmentVariable("TORVELINA_TESTE_PASTA");
    copiar_no_inicio(pasta, QDir(pasta).filePath("navegador"), as(2026, 3, 1), "1.4.2", 0);
}

// On a small disk the copy would leave less than 1 GiB free: skipped, nothing written, and the
// copies already there are all kept.
TEST(CopiaInicio, DiscoQuaseCheioNaoCopiaNemApagaCopias) {
    teste::DiscoPequeno disco(32);
    if (!disco.montado()) GTEST_SKIP() << "mounting a small file system needs root";
    const QString pasta = QDir(disco.caminho()).filePath("dados");
    const QString navegador = QDir(pasta).filePath("navegador");
    armazenamento_falso(navegador, "antes");
    for (int dia = 1; dia <= 8; ++dia)
        copiar_no_inicio(pasta, navegador, as(2026, 3, dia), "1.4.2", 0);
    ASSERT_EQ(listar_copias(pasta_copias(pasta)).size(), 8u);

    const CopiaDoInicio r = copiar_no_inicio(pasta, navegador, as(2026, 3, 9), "1.4.2");
    EXPECT_EQ(r.resultado, CopiaDoInicio::Resultado::SemEspaco);
    EXPECT_FALSE(r.copia);
    const std::vector<Copia> lista = listar_copias(pasta_copias(pasta));
    EXPECT_EQ(lista.size(), 8u);
    EXPECT_EQ(lista.front().feita, as(2026, 3, 8));
    EXPECT_EQ(QDir(pasta_copias(pasta))
                  .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)
                  .size(),
              8);
}

}  // namespace
}  // namespace torvelina
