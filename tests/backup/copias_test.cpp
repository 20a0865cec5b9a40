// The copy of the engine's storage at start: what it holds, when it is made, which copies
// rotation keeps over weeks of starts, a copy cut off by a kill, and a nearly full disk.
#include "backup/copias.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdlib>

#include "armazenamento_teste.h"
#include "backup/copia_inicio.h"
#include "backup/copias_paradas.h"
#include "backup/decisoes_copia.h"
#include "backup/restauracao.h"
#include "backup/somas_tabelas.h"
#include "core/espaco_livre.h"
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

// The damage `dano` found by a start later on March 2nd, which makes no copy, and by the start on
// March 3rd, which makes one.
void danos_sem_e_com_copia(const QString& pasta, const QString& navegador,
                           const QStringList& dano) {
    const CopiaDoInicio sem_copia =
        copiar_no_inicio(pasta, navegador, as(2026, 3, 2, 18), "1.4.2", 0);
    EXPECT_EQ(sem_copia.resultado, CopiaDoInicio::Resultado::Dispensada);
    EXPECT_EQ(sem_copia.danos_tabelas, dano);
    const CopiaDoInicio com_copia = copiar_no_inicio(pasta, navegador, as(2026, 3, 3), "1.4.2", 0);
    EXPECT_EQ(com_copia.resultado, CopiaDoInicio::Resultado::Feita);
    EXPECT_EQ(com_copia.danos_tabelas, dano);
}

// A table file of the engine's databases changed on the disk (the engine never changes one) is
// found against the newest copy's sums, on a start that copies and on one that does not; a table
// made anew under the same name (a database deleted and made again) is another file, not damage.
TEST(CopiaInicio, TabelaAlteradaNoDiscoENotada) {
    Dados d;
    armazenamento_falso(d.navegador, "segunda");
    const QString tabela = d.navegador + "/Local Storage/leveldb/000005.ldb";
    teste::escrever(tabela, QByteArray(8192, 'x'));
    ASSERT_EQ(copiar_no_inicio(d.pasta, d.navegador, as(2026, 3, 2), "1.4.2", 0).resultado,
              CopiaDoInicio::Resultado::Feita);
    EXPECT_EQ(copiar_no_inicio(d.pasta, d.navegador, as(2026, 3, 2, 12), "1.4.2", 0).danos_tabelas,
              QStringList());

    ASSERT_TRUE(teste::apodrecer(tabela));
    const QStringList dano{
        "Local Storage/leveldb/000005.ldb: o conteúdo deste arquivo mudou desde a cópia dos dados, "
        "e o navegador nunca o reescreve"};
    danos_sem_e_com_copia(d.pasta, d.navegador, dano);

    // Made anew: same name and size, born later.
    const QDateTime nascida = QFileInfo(tabela).birthTime();
    ASSERT_TRUE(QFile::remove(tabela));
    while (QDateTime::currentDateTime() <= nascida.addMSecs(1)) QThread::yieldCurrentThread();
    teste::escrever(tabela, QByteArray(8192, 'y'));
    EXPECT_EQ(copiar_no_inicio(d.pasta, d.navegador, as(2026, 3, 4), "1.4.2", 0).danos_tabelas,
              QStringList());
}

// A table file's bytes as the engine leaves them once written: its end is a table's footer.
QByteArray tabela_inteira(char letra) {
    return QByteArray(8192, letra) + QByteArray("\x57\xfb\x80\x8b\x24\x75\x47\xdb", 8);
}

// The tables the engine writes after the newest copy was taken: their sums are noted once they
// are whole, and a start compares them as it compares those a copy holds, on a day that copies and
// on one that does not; a note is forgotten once a copy holds the same bytes or the engine deletes
// the table, never replaced by rotted bytes, and a notes file whose bytes rotted is not read.
TEST(CopiaInicio, TabelaNascidaDepoisDaCopiaAlteradaENotada) {
    Dados d;
    armazenamento_falso(d.navegador, "segunda");
    ASSERT_EQ(copiar_no_inicio(d.pasta, d.navegador, as(2026, 3, 2), "1.4.2", 0).resultado,
              CopiaDoInicio::Resultado::Feita);
    const QString leveldb = d.navegador + "/Local Storage/leveldb/";
    const QString nova = leveldb + "000007.ldb", escrevendo = leveldb + "000009.ldb";
    teste::escrever(nova, tabela_inteira('n'));
    teste::escrever(escrevendo, QByteArray(4096, 'e'));
    const auto anotadas = [&] {
        QStringList nomes;
        for (const auto& [caminho, t] : somas_tabelas_anotadas(d.pasta).tabelas) nomes << caminho;
        return nomes;
    };
    // The table still being written is left for later.
    EXPECT_FALSE(anotar_tabelas(d.pasta, d.navegador));
    EXPECT_EQ(anotadas(), QStringList{"Local Storage/leveldb/000007.ldb"});
    EXPECT_EQ(copiar_no_inicio(d.pasta, d.navegador, as(2026, 3, 2, 12), "1.4.2", 0).danos_tabelas,
              QStringList());
    teste::escrever(escrevendo, tabela_inteira('e'));
    EXPECT_TRUE(anotar_tabelas(d.pasta, d.navegador));
    EXPECT_EQ(anotadas(), QStringList({"Local Storage/leveldb/000007.ldb",
                                       "Local Storage/leveldb/000009.ldb"}));

    // A sum in the notes file rotted: the file is not read, so nothing is taken for damage.
    const QString notas = d.pasta + "/somas-tabelas.json";
    const QByteArray texto = teste::ler(notas);
    QByteArray podre = texto;
    const qsizetype soma = podre.indexOf("\"soma\": \"") + 9;
    podre[soma] = podre[soma] == 'a' ? 'b' : 'a';
    teste::escrever(notas, podre);
    EXPECT_EQ(anotadas(), QStringList());
    teste::escrever(notas, texto);

    ASSERT_TRUE(teste::apodrecer(nova));
    const QStringList dano{
        "Local Storage/leveldb/000007.ldb: o conteúdo deste arquivo mudou desde que o Torvelina o "
        "anotou, e o navegador nunca o reescreve"};
    // The new copy holds the rotted bytes: the note is kept, the intact table's goes.
    danos_sem_e_com_copia(d.pasta, d.navegador, dano);
    EXPECT_EQ(anotadas(), QStringList{"Local Storage/leveldb/000007.ldb"});
    EXPECT_EQ(copiar_no_inicio(d.pasta, d.navegador, as(2026, 3, 3, 12), "1.4.2", 0).danos_tabelas,
              dano);

    // Deleted by the engine: forgotten.
    ASSERT_TRUE(QFile::remove(nova));
    EXPECT_TRUE(anotar_tabelas(d.pasta, d.navegador));
    EXPECT_EQ(anotadas(), QStringList());
}

// While the program runs, a table is noted on the noting's own thread when asked, and a table
// that was still being written when asked is noted once it is whole, without being asked again.
TEST(CopiaInicio, TabelasDaExecucaoAnotadasEmSeuFio) {
    Dados d;
    armazenamento_falso(d.navegador, "segunda");
    const QString leveldb = d.navegador + "/Local Storage/leveldb/";
    teste::escrever(leveldb + "000005.ldb", tabela_inteira('i'));
    teste::escrever(leveldb + "000007.ldb", QByteArray(4096, 'e'));
    AnotacaoTabelas anotacao(d.pasta, d.navegador);
    const auto esperar_anotada = [&](const QString& nome) {
        const QDeadlineTimer prazo(std::chrono::minutes(1));
        while (!somas_tabelas_anotadas(d.pasta).tabelas.contains("Local Storage/leveldb/" + nome)) {
            if (prazo.hasExpired()) return false;
            QThread::msleep(20);
        }
        return true;
    };
    anotacao.pedir();
    // Noted once the whole table is: the other was seen still being written.
    ASSERT_TRUE(esperar_anotada("000005.ldb"));
    EXPECT_FALSE(
        somas_tabelas_anotadas(d.pasta).tabelas.contains("Local Storage/leveldb/000007.ldb"));
    teste::escrever(leveldb + "000007.ldb", tabela_inteira('e'));
    ASSERT_TRUE(esperar_anotada("000007.ldb"));
    EXPECT_EQ(somas_tabelas_anotadas(d.pasta).arquivos.at("Local Storage/leveldb/000007.ldb"),
              somar_arquivo(leveldb + "000007.ldb"));
}

TEST(CopiaInicio, QuandoCopiar) {
    Copia de_ontem;
    de_ontem.feita = as(2026, 3, 1, 23);
    de_ontem.versao = "1.4.2";
    Copia de_hoje = de_ontem;
    de_hoje.feita = as(2026, 3, 2, 0);
    Copia um_ano_adiante = de_hoje;
    um_ano_adiante.feita = as(2027, 3, 2, 0);
    Copia amanha = de_hoje;
    amanha.feita = as(2026, 3, 3, 7);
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
        // The clock was set wrong once, and is right again: another day in either direction.
        {"a mais nova é do ano que vem", {um_ano_adiante, de_hoje}, "1.4.2", true, true},
        {"a mais nova é de amanhã", {amanha}, "1.4.2", true, true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(precisa_copiar(c.copias, agora, c.versao, c.ha_dados), c.copiar) << c.nome;
}

// A folder inside the storage linked elsewhere (IndexedDB moved to another disk and linked back,
// say): the copy holds what the link leads to, counted in its record, and a restore of it puts
// those files in place; what the link leads to is only read. A link that leads nowhere (that disk
// unplugged) refuses the copy, naming it, and the copies already there are all kept.
TEST(CopiaInicio, PastaLigadaDentroDoArmazenamento) {
    for (const QString ligada : {"IndexedDB", "IndexedDB/file__0.indexeddb.leveldb"}) {
        SCOPED_TRACE(ligada.toStdString());
        Dados d;
        armazenamento_falso(d.navegador, "segunda");
        const QString dentro = QDir(d.navegador).filePath(ligada);
        const QString longe = d.raiz.filePath("outro disco/" + ligada);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(longe).absolutePath()));
        ASSERT_TRUE(QDir().rename(dentro, longe));
        ASSERT_TRUE(QFile::link(longe, dentro));
        const QString banco = "IndexedDB/file__0.indexeddb.leveldb/000003.log";

        const CopiaDoInicio r = copiar_no_inicio(d.pasta, d.navegador, as(2026, 3, 2), "1.4.2", 0);
        ASSERT_EQ(r.resultado, CopiaDoInicio::Resultado::Feita);
        const Copia c = *r.copia;
        EXPECT_EQ(teste::ler_ou_ausente(QDir(c.navegador()).filePath(banco)), "idb segunda");
        EXPECT_FALSE(QFileInfo(QDir(c.navegador()).filePath(ligada)).isSymLink());
        EXPECT_EQ(c.tamanho, 13 + 11 + 16 + 2);
        EXPECT_EQ(c.arquivos, 4);
        EXPECT_EQ(conferir_copia(c), SituacaoCopia::Boa);

        armazenamento_falso(d.navegador, "terça");
        restaurar_copia(d.pasta, d.navegador, c, as(2026, 3, 3), "1.4.2");
        EXPECT_EQ(teste::ler_ou_ausente(QDir(d.navegador).filePath(banco)), "idb segunda");
        EXPECT_FALSE(QFileInfo(dentro).isSymLink());
        // Written through the link before the restore, and left as it was.
        EXPECT_EQ(teste::ler_ou_ausente(d.raiz.filePath("outro disco/" + banco)), "idb terça");
    }

    Dados d;
    armazenamento_falso(d.navegador, "segunda");
    copiar_no_inicio(d.pasta, d.navegador, as(2026, 3, 2), "1.4.2", 0);
    ASSERT_TRUE(QDir(d.navegador + "/IndexedDB").removeRecursively());
    ASSERT_TRUE(
        QFile::link(d.raiz.filePath("disco desligado/IndexedDB"), d.navegador + "/IndexedDB"));
    try {
        copiar_no_inicio(d.pasta, d.navegador, as(2026, 3, 3), "1.4.2", 0);
        ADD_FAILURE() << "a copy without what the link leads to";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("disco desligado/IndexedDB"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(listar_copias(d.copias).size(), 1u);
    EXPECT_EQ(
        QDir(d.copias).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
}

// Whether a copy can still be restored, from its record read again and its files counted.
TEST(CopiaInicio, SituacaoDeUmaCopia) {
    Copia boa;
    boa.tamanho = 100;
    boa.arquivos = 4;
    Copia danificada = boa;
    danificada.danificada = true;
    Copia antiga = boa;  // a record of an earlier version: no count of files
    antiga.arquivos = -1;
    Copia sem_medida = boa;
    sem_medida.tamanho = -1;
    sem_medida.arquivos = -1;
    struct Caso {
        const char* nome;
        std::optional<Copia> registro;
        Medida no_disco;
        SituacaoCopia situacao;
    } casos[] = {
        {"como registrada", boa, {100, 4}, SituacaoCopia::Boa},
        {"fora da lista", std::nullopt, {}, SituacaoCopia::Ausente},
        {"marcada danificada", danificada, {100, 4}, SituacaoCopia::Danificada},
        {"faltam bytes", boa, {60, 4}, SituacaoCopia::Incompleta},
        {"falta um arquivo vazio", boa, {100, 3}, SituacaoCopia::Incompleta},
        {"sobra um arquivo", boa, {100, 5}, SituacaoCopia::Incompleta},
        {"registro antigo, bytes certos", antiga, {100, 9}, SituacaoCopia::Boa},
        {"registro antigo, faltam bytes", antiga, {10, 4}, SituacaoCopia::Incompleta},
        {"registro sem medida", sem_medida, {0, 0}, SituacaoCopia::Boa},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(situacao_copia(c.registro, c.no_disco), c.situacao) << c.nome;
}

// Whether damage the logs describe was already declined, after which the copies hold the data
// the user chose to keep.
TEST(CopiaInicio, DanoJaRecusado) {
    const QString d1 = "Local Storage/leveldb/LOG: ... dropping 20092 bytes; Corruption: x";
    const QString d2 = "IndexedDB/a/LOG: Creating DB a since it was missing.";
    const Recusa recusa{"2026-03-02_08-00-00", QStringList{d1}};
    const Recusa antiga{"2026-03-02_08-00-00", std::nullopt};
    struct Caso {
        const char* nome;
        QStringList danos;
        std::optional<Recusa> recusa;
        QString oferta;
        bool ja_recusado;
    } casos[] = {
        {"nada recusado", {d1}, std::nullopt, "2026-03-02_08-00-00", false},
        {"o mesmo dano", {d1}, recusa, "2026-03-03_08-00-00", true},
        {"o mesmo dano, sem cópia a oferecer", {d1}, recusa, "", true},
        {"um dano novo com o antigo", {d1, d2}, recusa, "2026-03-03_08-00-00", false},
        {"só um dano novo", {d2}, recusa, "2026-03-02_08-00-00", false},
        {"recusa antiga, a mesma cópia", {d2}, antiga, "2026-03-02_08-00-00", true},
        {"recusa antiga, outra cópia", {d1}, antiga, "2026-03-03_08-00-00", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(dano_ja_recusado(c.danos, c.recusa, c.oferta), c.ja_recusado) << c.nome;
}

// Rotation's choice when the dates and the order of the copies disagree (a clock set wrong).
TEST(CopiaInicio, RotacaoComDatasForaDeOrdem) {
    const auto copia = [](const char* pasta, QDateTime feita) {
        Copia c;
        c.pasta = pasta;
        c.feita = feita;
        return c;
    };
    // Newest first by order: the one just made carries a date far back.
    std::vector<Copia> lista = {copia("nova", as(2025, 3, 9))};
    for (int dia = 8; dia >= 1; --dia)
        lista.push_back(copia(qPrintable(QString("d%1").arg(dia)), as(2026, 3, dia)));
    std::vector<bool> manter = copias_a_manter(lista, "nova");
    EXPECT_TRUE(manter[0]);
    // The seven newest, and d1 (Sunday) as its week's copy: the date far back limits nothing.
    EXPECT_EQ(manter, std::vector<bool>({true, true, true, true, true, true, true, false, true}));
    // The copy just made is kept even past the seven newest.
    std::rotate(lista.begin(), lista.begin() + 1, lista.end());
    manter = copias_a_manter(lista, "nova");
    EXPECT_TRUE(manter.back());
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

// The clock set a year ahead for one start, then right again: a copy is made on each of the next
// 35 days, and the copy from the future goes with rotation like any other (once four weeks of
// copies come after the seven newest).
TEST(CopiaInicio, RelogioAdiantadoUmaVezNaoParaAsCopias) {
    Dados d;
    armazenamento_falso(d.navegador, "futuro");
    ASSERT_TRUE(copiar_no_inicio(d.pasta, d.navegador, as(2027, 3, 1), "1.4.2", 0).copia);
    int feitas = 0;
    for (QDate dia(2026, 3, 2); dia < QDate(2026, 4, 6); dia = dia.addDays(1)) {
        armazenamento_falso(d.navegador, dia.toString(Qt::ISODate).toUtf8());
        if (copiar_no_inicio(d.pasta, d.navegador, QDateTime(dia, QTime(8, 0)), "1.4.2", 0)
                .resultado == CopiaDoInicio::Resultado::Feita)
            ++feitas;
    }
    EXPECT_EQ(feitas, 35);
    const std::vector<Copia> lista = listar_copias(d.copias);
    ASSERT_FALSE(lista.empty());
    EXPECT_EQ(marca_local(lista[0].navegador()), "local 2026-04-05");
    for (const Copia& c : lista) EXPECT_LT(c.feita, as(2027, 1, 1)) << c.pasta.toStdString();
}

// An old copy's record rotted to the largest order there is: the copies made afterwards still
// come first, each once a day, and the newest is the one offered.
TEST(CopiaInicio, OrdemAbsurdaNoRegistroNaoReordenaAsCopias) {
    Dados d;
    armazenamento_falso(d.navegador, "a");
    const Copia velha = *copiar_no_inicio(d.pasta, d.navegador, as(2026, 3, 1), "1.0", 0).copia;
    QString registro = QString::fromUtf8(teste::ler(velha.pasta + "/copia.json"));
    registro.replace(QRegularExpression(R"("ordem": \d+)"), R"("ordem": 9223372036854775807)");
    teste::escrever(velha.pasta + "/copia.json", registro.toUtf8());
    ASSERT_TRUE(copiar_no_inicio(d.pasta, d.navegador, as(2026, 3, 2), "1.0", 0).copia);
    const CopiaDoInicio terceira = copiar_no_inicio(d.pasta, d.navegador, as(2026, 3, 3), "1.0", 0);
    ASSERT_TRUE(terceira.copia);
    EXPECT_GT(terceira.copia->ordem, 0);
    EXPECT_EQ(copiar_no_inicio(d.pasta, d.navegador, as(2026, 3, 3, 9), "1.0", 0).resultado,
              CopiaDoInicio::Resultado::Dispensada);
    const std::vector<Copia> lista = listar_copias(d.copias);
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(lista[0].feita, as(2026, 3, 3));
    EXPECT_EQ(lista[1].feita, as(2026, 3, 2));
    EXPECT_EQ(lista[2].feita, as(2026, 3, 1));
}

// Copies that stop are told two days after the newest copy made, whatever the clock said once:
// a start whose clock was ahead (or a rotted record dated ahead) does not silence the notice, and
// it says since the last copy, not since the first start that failed.
TEST(CopiaInicio, CopiasParadasContamDaUltimaCopiaComORelogioDeAgora) {
    const auto paradas_em = [](const QString& pasta, const QDateTime& agora) {
        anotar_copia_nao_feita(pasta, agora, "sem espaço", true);
        return copias_paradas(pasta).value_or(CopiasParadas{});
    };
    {
        SCOPED_TRACE("relógio adiantado uma vez, sem cópias");
        const Dados d;
        paradas_em(d.pasta, as(2027, 1, 10));
        const CopiasParadas hoje = paradas_em(d.pasta, as(2026, 3, 5));
        EXPECT_EQ(hoje.desde, as(2026, 3, 5));
        EXPECT_FALSE(avisar_copias_paradas(hoje, as(2026, 3, 5), true));
        const CopiasParadas depois = paradas_em(d.pasta, as(2026, 3, 7));
        EXPECT_EQ(depois.desde, as(2026, 3, 5));
        EXPECT_TRUE(avisar_copias_paradas(depois, as(2026, 3, 7), true));
    }
    {
        SCOPED_TRACE("registro apodrecido com data adiantada");
        const Dados d;
        QDir().mkpath(d.pasta);
        teste::escrever(d.pasta + "/copias-paradas.json",
                        R"({"desde": "2099-01-01T00:00:00", "motivo": "x"})");
        EXPECT_FALSE(avisar_copias_paradas(*copias_paradas(d.pasta), as(2026, 3, 5), true));
        EXPECT_EQ(paradas_em(d.pasta, as(2026, 3, 5)).desde, as(2026, 3, 5));
    }
    SCOPED_TRACE("desde a última cópia");
    const Dados d;
    armazenamento_falso(d.navegador, "a");
    copiar_no_inicio(d.pasta, d.navegador, as(2026, 3, 1), "1.0", 0);
    const CopiasParadas p = paradas_em(d.pasta, as(2026, 3, 3));
    EXPECT_EQ(p.desde, as(2026, 3, 1));
    EXPECT_TRUE(avisar_copias_paradas(p, as(2026, 3, 3), true));
    EXPECT_TRUE(aviso_copias_paradas(p, true).contains("desde 01/03/2026"));
}

// Seven copies, then a start whose clock was set back: its copy is made, kept, and is the newest
// (the one a damage found next would not offer, and the one the next day's start compares with).
TEST(CopiaInicio, RelogioAtrasadoNaoApagaACopiaRecemFeita) {
    Dados d;
    for (int dia = 2; dia <= 8; ++dia) {
        armazenamento_falso(d.navegador, QByteArray::number(dia));
        copiar_no_inicio(d.pasta, d.navegador, as(2026, 3, dia), "1.4.2", 0);
    }
    armazenamento_falso(d.navegador, "atrasado");
    const CopiaDoInicio r = copiar_no_inicio(d.pasta, d.navegador, as(2026, 2, 20), "1.4.2", 0);
    ASSERT_EQ(r.resultado, CopiaDoInicio::Resultado::Feita);
    ASSERT_TRUE(QFileInfo(r.copia->navegador()).isDir());
    std::vector<Copia> lista = listar_copias(d.copias);
    ASSERT_EQ(lista.size(), 7u);
    EXPECT_EQ(lista[0].pasta, r.copia->pasta);
    EXPECT_EQ(marca_local(lista[0].navegador()), "local atrasado");
    EXPECT_EQ(marca_local(lista[6].navegador()), "local 3");

    // The same wrong day again: nothing new; the clock right the next day: a copy again.
    EXPECT_EQ(copiar_no_inicio(d.pasta, d.navegador, as(2026, 2, 20, 18), "1.4.2", 0).resultado,
              CopiaDoInicio::Resultado::Dispensada);
    armazenamento_falso(d.navegador, "certo");
    EXPECT_EQ(copiar_no_inicio(d.pasta, d.navegador, as(2026, 3, 9), "1.4.2", 0).resultado,
              CopiaDoInicio::Resultado::Feita);
    lista = listar_copias(d.copias);
    EXPECT_EQ(marca_local(lista[0].navegador()), "local certo");
    EXPECT_EQ(marca_local(lista[1].navegador()), "local atrasado");
}

// Five weeks of starts, one of them with the clock set a year back, then a week with the clock
// right: the newest copies of the weeks before are still kept (the copy dated a year back is
// among the seven newest for a week, and its date is no limit on how far the others reach).
TEST(CopiaInicio, RelogioAtrasadoUmaVezNaoApagaAsCopiasDasSemanas) {
    Dados d;
    const auto iniciar = [&](const QDateTime& quando) {
        armazenamento_falso(d.navegador, quando.date().toString(Qt::ISODate).toUtf8());
        copiar_no_inicio(d.pasta, d.navegador, quando, "1.4.2", 0);
    };
    const auto marcas = [&] {
        QStringList m;
        for (const Copia& c : listar_copias(d.copias))
            m << QString::fromUtf8(marca_local(c.navegador())).mid(6);
        return m;
    };
    for (QDate dia(2026, 1, 5); dia <= QDate(2026, 2, 7); dia = dia.addDays(1))
        if (dia.dayOfWeek() != Qt::Sunday) iniciar(QDateTime(dia, QTime(8, 0)));
    const QStringList semanas = {"2026-01-31", "2026-01-24", "2026-01-17", "2026-01-10"};
    for (const QString& s : semanas) ASSERT_TRUE(marcas().contains(s)) << s.toStdString();

    iniciar(as(2025, 2, 9));
    EXPECT_EQ(marcas().mid(7), semanas);
    for (QDate dia(2026, 2, 9); dia <= QDate(2026, 2, 14); dia = dia.addDays(1))
        iniciar(QDateTime(dia, QTime(8, 0)));
    EXPECT_EQ(marcas(), QStringList({"2026-02-14", "2026-02-13", "2026-02-12", "2026-02-11",
                                     "2026-02-10", "2026-02-09", "2025-02-09", "2026-02-07",
                                     "2026-01-31", "2026-01-24", "2026-01-17"}));
}

// A copy whose removal by rotation is cut short (a file below it that the system will not
// delete, as a bind mount makes it): never listed half-removed, and cleaned at the next start.
TEST(CopiaInicio, RemocaoCortadaNaRotacaoNaoDeixaCopiaPelaMetade) {
    Dados d;
    for (int dia = 2; dia <= 8; ++dia) {
        armazenamento_falso(d.navegador, QByteArray::number(dia));
        copiar_no_inicio(d.pasta, d.navegador, as(2026, 1, dia), "1.4.2", 0);
    }
    const Copia mais_antiga = listar_copias(d.copias).back();
    const QString preso = mais_antiga.navegador() + "/Preferences";
    if (QProcess::execute("mount", {"--bind", preso, preso}) != 0)
        GTEST_SKIP() << "mounting a file on itself needs root";
    armazenamento_falso(d.navegador, "9");
    copiar_no_inicio(d.pasta, d.navegador, as(2026, 1, 9), "1.4.2", 0);
    // Wherever the copy's folder went, the file is unmounted from there.
    for (QDirIterator it(d.copias, {"Preferences"}, QDir::Files | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        QProcess::execute("umount", {it.next()});
    std::vector<Copia> lista = listar_copias(d.copias);
    ASSERT_EQ(lista.size(), 7u);
    for (const Copia& c : lista) {
        EXPECT_NE(c.pasta, mais_antiga.pasta);
        EXPECT_TRUE(QFileInfo::exists(c.navegador() + "/Local Storage/leveldb/000003.log"));
    }

    armazenamento_falso(d.navegador, "10");
    copiar_no_inicio(d.pasta, d.navegador, as(2026, 1, 10), "1.4.2", 0);
    EXPECT_EQ(QDir(d.copias).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).size(), 7);
}

// On a small disk the copy would leave less than its margin free: skipped, nothing written, and the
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

// The disk fills while a copy is being written (the engine, another program): the copy fails as a
// full disk, said in Portuguese so that the user is told to free space, and nothing of it is
// left. A large table copied by the system, and a large log cut by the program itself.
TEST(CopiaInicio, DiscoQueEncheDuranteACopiaEDitoComoDiscoCheio) {
    for (const char* grande :
         {"Local Storage/leveldb/000005.ldb", "Local Storage/leveldb/000007.log"}) {
        SCOPED_TRACE(grande);
        teste::DiscoPequeno disco(64);
        if (!disco.montado()) GTEST_SKIP() << "mounting a small file system needs root";
        const QString pasta = QDir(disco.caminho()).filePath("dados");
        const QString navegador = QDir(pasta).filePath("navegador");
        armazenamento_falso(navegador, "antes");
        teste::escrever(QDir(navegador).filePath(grande), QByteArray(20 << 20, 'x'));
        // Once the storage's files are taken, the disk fills.
        const auto encher = [&] { disco.encher_ate_sobrar(256 * 1024); };
        try {
            copiar_no_inicio(pasta, navegador, as(2026, 3, 9), "1.4.2", 0, encher);
            ADD_FAILURE() << "a cópia foi feita num disco cheio";
        } catch (const DiscoCheio& e) {
            EXPECT_STREQ(e.what(), "o disco do computador ficou cheio durante a cópia");
        } catch (const std::exception& e) {
            ADD_FAILURE() << "falhou de outro jeito: " << e.what();
        }
        EXPECT_TRUE(listar_copias(pasta_copias(pasta)).empty());
        EXPECT_EQ(QDir(pasta_copias(pasta))
                      .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)
                      .size(),
                  0);
    }
}

}  // namespace
}  // namespace torvelina
