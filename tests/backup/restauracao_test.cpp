// Restoring a copy: nothing is deleted, the replaced data are listed and a restore is undone the
// same way; a restore asked for by a running program is done by the next start.
#include "backup/restauracao.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <stdexcept>

#include "armazenamento_teste.h"
#include "backup/arvore_arquivos.h"
#include "backup/copia_inicio.h"
#include "backup/ligacoes.h"
#include "backup/pergunta_pendente.h"
#include "disco_pequeno.h"
#include "valores_qt_legiveis.h"

namespace torvelina {
namespace {

using teste::armazenamento_falso;
using teste::marca_local;

struct Dados {
    QTemporaryDir raiz;
    QString pasta = raiz.path();
    QString navegador = QDir(pasta).filePath("navegador");
    QString copias = pasta_copias(pasta);
    // A copy of data marked "segunda" made on Monday; the storage now holds "terça".
    Copia segunda;
    // `copias_em`, when given, is another disk's folder that holds the copies, linked back as
    // PASTA/copias (copies moved to a second disk); `navegador_em` likewise the storage's.
    explicit Dados(const QString& copias_em = {}, const QString& navegador_em = {}) {
        if (!copias_em.isEmpty()) {
            QDir().mkpath(copias_em);
            if (!QFile::link(copias_em, copias))
                throw std::runtime_error("não foi possível ligar " + copias.toStdString());
        }
        armazenamento_falso(navegador, "segunda");
        segunda = *copiar_no_inicio(pasta, navegador, QDateTime(QDate(2026, 3, 2), QTime(8, 0)),
                                    "1.4.2", 0)
                       .copia;
        armazenamento_falso(navegador, "terça");
        if (!navegador_em.isEmpty()) {
            copiar_arvore(navegador, navegador_em);
            apagar_arvore(navegador);
            if (!QFile::link(navegador_em, navegador))
                throw std::runtime_error("não foi possível ligar " + navegador.toStdString());
        }
    }
};

// The folders under PASTA/copias, hidden ones included.
QStringList pastas_das_copias(const Dados& d) {
    return QDir(d.copias).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

TEST(Restauracao, RestauraGuardandoOsDadosSubstituidosEPodeSerDesfeita) {
    Dados d;
    const QDateTime terca(QDate(2026, 3, 3), QTime(15, 30));
    const std::optional<Copia> substituidos =
        restaurar_copia(d.pasta, d.navegador, d.segunda, terca, "1.4.2");
    EXPECT_EQ(marca_local(d.navegador), "local segunda");
    // The caches were not restored: the engine makes them again.
    EXPECT_FALSE(QFileInfo::exists(d.navegador + "/Cache"));

    ASSERT_TRUE(substituidos);
    std::vector<Copia> lista = listar_copias(d.copias);
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].tipo, Copia::Tipo::Substituidos);
    EXPECT_EQ(lista[0].feita, terca);
    EXPECT_EQ(lista[0].pasta, substituidos->pasta);
    // Moved whole, caches included: they are exactly what was there.
    EXPECT_EQ(marca_local(lista[0].navegador()), "local terça");
    EXPECT_TRUE(QFileInfo::exists(lista[0].navegador() + "/Cache/Cache_Data/index"));
    EXPECT_EQ(lista[1].pasta, d.segunda.pasta);
    EXPECT_EQ(marca_local(lista[1].navegador()), "local segunda");

    // The wrong choice undone: Tuesday's data back, and Monday's restored data kept aside too.
    restaurar_copia(d.pasta, d.navegador, lista[0], terca.addSecs(60), "1.4.2");
    EXPECT_EQ(marca_local(d.navegador), "local terça");
    lista = listar_copias(d.copias);
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(marca_local(lista[0].navegador()), "local segunda");
}

TEST(Restauracao, PedidaPeloProgramaEFeitaNoInicioSeguinte) {
    Dados d;
    const QDateTime agora(QDate(2026, 3, 3), QTime(9, 0));
    EXPECT_FALSE(restaurar_pendente(d.pasta, d.navegador, agora, "1.4.2"));
    EXPECT_EQ(marca_local(d.navegador), "local terça");

    pedir_restauracao(d.pasta, d.segunda);
    const std::optional<Copia> feita = restaurar_pendente(d.pasta, d.navegador, agora, "1.4.2");
    ASSERT_TRUE(feita);
    EXPECT_EQ(feita->pasta, d.segunda.pasta);
    EXPECT_EQ(marca_local(d.navegador), "local segunda");
    // Done once only.
    EXPECT_FALSE(restaurar_pendente(d.pasta, d.navegador, agora.addSecs(5), "1.4.2"));
    EXPECT_EQ(listar_copias(d.copias).size(), 2u);
}

// A copy whose bytes rotted on the disk, its sizes and times kept: it is found damaged by its
// content before anything is replaced, marked so, and the storage stays as it was. A copy of an
// earlier version, whose record has no sums, is restored as it always was.
TEST(Restauracao, CopiaComBytesApodrecidosNaoERestaurada) {
    for (const char* arquivo : {"Local Storage/leveldb/000003.log", "somas.json"}) {
        SCOPED_TRACE(arquivo);
        Dados d;
        const QString caminho =
            QDir(d.segunda.pasta)
                .filePath(arquivo == QString("somas.json") ? arquivo
                                                           : "navegador/" + QString(arquivo));
        ASSERT_TRUE(teste::apodrecer(caminho));
        try {
            restaurar_copia(d.pasta, d.navegador, d.segunda, QDateTime::currentDateTime(), "1.4.2");
            ADD_FAILURE() << "restored";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("ela tem dados danificados"))
                << e.what();
        }
        EXPECT_EQ(marca_local(d.navegador), "local terça");
        const std::vector<Copia> lista = listar_copias(d.copias);
        ASSERT_EQ(lista.size(), 1u);
        EXPECT_TRUE(lista[0].danificada);
        EXPECT_FALSE(QFileInfo::exists(d.copias + "/restaurar.json"));
    }

    Dados d;
    const QString registro = d.segunda.pasta + "/copia.json";
    QString antigo = QString::fromUtf8(teste::ler(registro));
    antigo.remove(QRegularExpression(R"(,\s*"somas": "[0-9a-f]*")"));
    teste::escrever(registro, antigo.toUtf8());
    QFile::remove(d.segunda.pasta + "/somas.json");
    ASSERT_TRUE(teste::apodrecer(d.segunda.navegador() + "/Local Storage/leveldb/000003.log"));
    restaurar_copia(d.pasta, d.navegador, *ler_copia(d.segunda.pasta), QDateTime::currentDateTime(),
                    "1.4.2");
    EXPECT_NE(marca_local(d.navegador), "local terça");
}

// Every restore keeps the data it replaced, and the sets join the rotation: after six restores
// the newest three are kept, each restorable, and the copies are all still there.
TEST(Restauracao, DadosSubstituidosEntramNaRotacao) {
    Dados d;
    const QDateTime terca(QDate(2026, 3, 3), QTime(9, 0));
    for (int i = 1; i <= 6; ++i) {
        armazenamento_falso(d.navegador, "troca " + QByteArray::number(i));
        restaurar_copia(d.pasta, d.navegador, d.segunda, terca.addSecs(60 * i), "1.4.2");
    }
    QStringList substituidos;
    for (const Copia& c : listar_copias(d.copias)) {
        if (c.tipo != Copia::Tipo::Substituidos) continue;
        substituidos << marca_local(c.navegador());
        EXPECT_EQ(conferir_copia(c), SituacaoCopia::Boa);
    }
    EXPECT_EQ(substituidos, QStringList({"local troca 6", "local troca 5", "local troca 4"}));
    EXPECT_TRUE(ler_copia(d.segunda.pasta));
    QStringList pastas = QDir(d.copias).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(pastas.size(), 4) << pastas.join(", ").toStdString();

    // The oldest kept set restored: it comes back whole, and the rotation still keeps three.
    const Copia troca4 = listar_copias(d.copias)[2];
    restaurar_copia(d.pasta, d.navegador, troca4, terca.addSecs(3600), "1.4.2");
    EXPECT_EQ(marca_local(d.navegador), "local troca 4");
}

// A request naming something that is not a listed copy restores nothing, and is dropped.
TEST(Restauracao, PedidoQueNaoNomeiaUmaCopiaDaLista) {
    for (const char* nome : {"../navegador", "2026-01-01_00-00-00", "", "{"}) {
        SCOPED_TRACE(nome);
        Dados d;
        teste::escrever(
            d.copias + "/restaurar.json",
            nome == std::string("{") ? "{" : "{\"copia\": \"" + QByteArray(nome) + "\"}");
        EXPECT_THROW(
            restaurar_pendente(d.pasta, d.navegador, QDateTime::currentDateTime(), "1.4.2"),
            std::runtime_error);
        EXPECT_EQ(marca_local(d.navegador), "local terça");
        EXPECT_EQ(listar_copias(d.copias).size(), 1u);
        EXPECT_FALSE(
            restaurar_pendente(d.pasta, d.navegador, QDateTime::currentDateTime(), "1.4.2"));
    }
}

// A restore cut off after the current data were moved aside: the next start puts the copy's
// complete files in place, and the data moved aside stay listed.
TEST(Restauracao, InterrompidaEntreAsDuasTrocasTerminaNoInicioSeguinte) {
    Dados d;
    ASSERT_TRUE(QDir().rename(d.navegador, d.navegador + ".restaurando"));
    EXPECT_FALSE(restaurar_pendente(d.pasta, d.navegador, QDateTime::currentDateTime(), "1.4.2"));
    EXPECT_EQ(marca_local(d.navegador), "local terça");
    EXPECT_FALSE(QFileInfo::exists(d.navegador + ".restaurando"));
}

// The copies moved to a second disk and linked back: a restore copies the current storage onto
// that disk whole before the storage leaves its place, and is undone the same way; with too little
// room there for the current data, nothing is restored and the user is told why.
TEST(Restauracao, CopiasEmOutroDisco) {
    for (const int megas : {2048, 64}) {
        SCOPED_TRACE(megas);
        teste::DiscoPequeno disco(megas);
        if (!disco.montado()) GTEST_SKIP() << "mounting a file system needs root";
        Dados d(disco.caminho("copias"));
        const QDateTime terca(QDate(2026, 3, 3), QTime(15, 30));
        if (megas < 1024) {
            try {
                restaurar_copia(d.pasta, d.navegador, d.segunda, terca, "1.4.2");
                ADD_FAILURE() << "restored with no room for the data replaced";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find("disco das cópias"), std::string::npos)
                    << e.what();
            }
            EXPECT_EQ(marca_local(d.navegador), "local terça");
            EXPECT_EQ(listar_copias(d.copias).size(), 1u);
        } else {
            const std::optional<Copia> substituidos =
                restaurar_copia(d.pasta, d.navegador, d.segunda, terca, "1.4.2");
            EXPECT_EQ(marca_local(d.navegador), "local segunda");
            ASSERT_TRUE(substituidos);
            EXPECT_EQ(marca_local(substituidos->navegador()), "local terça");
            EXPECT_EQ(conferir_copia(*substituidos), SituacaoCopia::Boa);
            EXPECT_TRUE(substituidos->pasta.startsWith(d.copias));
            restaurar_copia(d.pasta, d.navegador, *substituidos, terca.addSecs(60), "1.4.2");
            EXPECT_EQ(marca_local(d.navegador), "local terça");
            EXPECT_EQ(listar_copias(d.copias).size(), 3u);
        }
        EXPECT_EQ(QDir(d.pasta).entryList({"navegador*"}, QDir::AllEntries | QDir::Hidden),
                  QStringList{"navegador"});
        EXPECT_FALSE(QFileInfo::exists(d.copias + "/restaurar.json"));
    }
}

// The whole storage moved to a second disk and linked back: a restore puts the copy's files where
// the link leads, on that disk, through the same renames there, and the link stays; the replaced
// data are kept whole in the copies, and the way back works the same.
TEST(Restauracao, ArmazenamentoLigadoFicaNoDiscoEscolhido) {
    teste::DiscoPequeno disco(512);
    if (!disco.montado()) GTEST_SKIP() << "mounting a file system needs root";
    const QString no_disco = disco.caminho("navegador");
    Dados d({}, no_disco);
    const QDateTime terca(QDate(2026, 3, 3), QTime(15, 30));
    const std::optional<Copia> substituidos =
        restaurar_copia(d.pasta, d.navegador, d.segunda, terca, "1.4.2");
    EXPECT_TRUE(e_ligacao(d.navegador));
    EXPECT_EQ(marca_local(no_disco), "local segunda");
    ASSERT_TRUE(substituidos);
    EXPECT_FALSE(e_ligacao(substituidos->navegador()));
    EXPECT_EQ(marca_local(substituidos->navegador()), "local terça");
    EXPECT_EQ(conferir_copia(*substituidos), SituacaoCopia::Boa);
    EXPECT_EQ(QDir(disco.caminho()).entryList({"navegador*"}, QDir::AllEntries | QDir::Hidden),
              QStringList{"navegador"});

    restaurar_copia(d.pasta, d.navegador, *substituidos, terca.addSecs(60), "1.4.2");
    EXPECT_TRUE(e_ligacao(d.navegador));
    EXPECT_EQ(marca_local(no_disco), "local terça");
    EXPECT_EQ(listar_copias(d.copias).size(), 3u);
    EXPECT_EQ(QDir(d.pasta).entryList({"navegador*"}, QDir::AllEntries | QDir::Hidden),
              QStringList{"navegador"});
    EXPECT_FALSE(QFileInfo::exists(d.copias + "/restaurar.json"));
}

// A restore cut off after it made the replaced-data set's folder and record, before the storage
// was moved in: the set holds nothing of the user's, is not offered as a copy without a record,
// and the next start removes it.
TEST(Restauracao, ConjuntoQueNaoRecebeuOsDadosNaoFica) {
    Dados d;
    Copia s;
    s.pasta = QDir(d.copias).filePath("2026-03-03_15-30-00_substituidos");
    s.feita = QDateTime(QDate(2026, 3, 3), QTime(15, 30));
    s.tipo = Copia::Tipo::Substituidos;
    s.ordem = 2;
    ASSERT_TRUE(QDir().mkpath(s.pasta));
    gravar_registro(s);
    EXPECT_TRUE(copias_sem_registro(d.copias).empty());

    EXPECT_FALSE(restaurar_pendente(d.pasta, d.navegador, QDateTime::currentDateTime(), "1.4.2"));
    EXPECT_EQ(pastas_das_copias(d), QStringList{QFileInfo(d.segunda.pasta).fileName()});
    EXPECT_EQ(marca_local(d.navegador), "local terça");
}

// The copies on a second disk that fills while the current data are copied there: the user reads
// that the disk is full and what to do, in Portuguese, and nothing is lost or left behind.
TEST(Restauracao, DiscoQueEncheDuranteARestauracao) {
    teste::DiscoPequeno disco(400);
    if (!disco.montado()) GTEST_SKIP() << "mounting a file system needs root";
    Dados d(disco.caminho("copias"));
    teste::escrever(d.navegador + "/IndexedDB/db/grande.ldb", QByteArray(1 << 20, 'g'));
    const auto encher = [&](EtapaRestauracao e) {
        if (e == EtapaRestauracao::ConjuntoFeito) disco.encher_ate_sobrar(64 * 1024);
    };
    try {
        restaurar_copia(d.pasta, d.navegador, d.segunda, QDateTime::currentDateTime(), "1.4.2",
                        encher);
        ADD_FAILURE() << "restored onto a full disk";
    } catch (const RestauracaoInacabada& e) {
        ADD_FAILURE() << e.what();
    } catch (const std::runtime_error& e) {
        const std::string texto = e.what();
        EXPECT_NE(texto.find("ficou cheio. Libere espaço (apague arquivos que não usa e esvazie "
                             "a lixeira)"),
                  std::string::npos)
            << texto;
        EXPECT_EQ(texto.find("space"), std::string::npos) << texto;
    }
    EXPECT_EQ(marca_local(d.navegador), "local terça");
    EXPECT_EQ(pastas_das_copias(d), QStringList{QFileInfo(d.segunda.pasta).fileName()});
    EXPECT_EQ(QDir(d.pasta).entryList({"navegador*"}, QDir::AllEntries | QDir::Hidden),
              QStringList{"navegador"});
}

// A folder mounted on itself: the same files, but the system refuses to rename it (EBUSY), as
// Windows does while a scanner holds a file below it. Unmounted when it goes. Needs root.
struct PastaPresa {
    QString pasta;
    bool presa = false;
    explicit PastaPresa(const QString& p) : pasta(p) {
        presa = QProcess::execute("mount", {"--bind", pasta, pasta}) == 0;
    }
    void soltar() {
        if (presa) QProcess::execute("umount", {pasta});
        presa = false;
    }
    ~PastaPresa() { soltar(); }
};

// A folder the system does not let anyone change (chattr +i on this ext4 or the like); released
// when it goes. Needs root.
struct PastaImutavel {
    QString pasta;
    bool imutavel = false;
    explicit PastaImutavel(const QString& p) : pasta(p) {
        imutavel = QProcess::execute("chattr", {"+i", pasta}) == 0;
    }
    ~PastaImutavel() {
        if (imutavel) QProcess::execute("chattr", {"-i", pasta});
    }
};

// The storage cannot be moved aside: the user is told whether a program holds it (mounted on
// itself: EBUSY) or the system does not allow changing it (immutable: EPERM), each with its own
// advice, and the restore is undone whole, leaving no replaced-data set behind.
TEST(Restauracao, TrocaRecusadaDizPorQue) {
    for (const bool imutavel : {false, true}) {
        SCOPED_TRACE(imutavel);
        Dados d;
        std::optional<PastaPresa> presa;
        std::optional<PastaImutavel> fixa;
        const bool recusa =
            imutavel ? fixa.emplace(d.navegador).imutavel : presa.emplace(d.navegador).presa;
        if (!recusa) GTEST_SKIP() << "chattr on this disk and mounting need root";
        try {
            restaurar_copia(d.pasta, d.navegador, d.segunda, QDateTime::currentDateTime(), "1.4.2");
            ADD_FAILURE() << "restored through a refused rename";
        } catch (const RestauracaoInacabada& e) {
            ADD_FAILURE() << e.what();
        } catch (const std::runtime_error& e) {
            const std::string texto = e.what();
            EXPECT_EQ(texto.find("algum programa está com eles abertos?") != std::string::npos,
                      !imutavel)
                << texto;
            EXPECT_EQ(texto.find("o sistema não permite alterar a pasta " +
                                 d.navegador.toStdString()) != std::string::npos,
                      imutavel)
                << texto;
        }
        presa.reset();
        fixa.reset();
        EXPECT_EQ(marca_local(d.navegador), "local terça");
        EXPECT_EQ(pastas_das_copias(d), QStringList{QFileInfo(d.segunda.pasta).fileName()});
        EXPECT_EQ(QDir(d.pasta).entryList({"navegador*"}, QDir::AllEntries | QDir::Hidden),
                  QStringList{"navegador"});
    }
}

// A restore cut off between its two renames (the data moved aside, the copy's complete files
// beside the storage) whose last rename keeps failing: nothing is removed, the start is told the
// restore could not be finished, and a later start finishes it.
TEST(Restauracao, RetomadaQueNaoConsegueRenomearNaoApagaNada) {
    Dados d;
    ASSERT_TRUE(QDir().rename(d.navegador, d.navegador + ".restaurando"));
    PastaPresa presa(d.navegador + ".restaurando");
    if (!presa.presa) GTEST_SKIP() << "mounting a folder on itself needs root";
    EXPECT_THROW(restaurar_pendente(d.pasta, d.navegador, QDateTime::currentDateTime(), "1.4.2"),
                 std::runtime_error);
    presa.soltar();
    EXPECT_FALSE(QFileInfo::exists(d.navegador));
    EXPECT_EQ(marca_local(d.navegador + ".restaurando"), "local terça");

    restaurar_pendente(d.pasta, d.navegador, QDateTime::currentDateTime(), "1.4.2");
    EXPECT_EQ(marca_local(d.navegador), "local terça");
    EXPECT_FALSE(QFileInfo::exists(d.navegador + ".restaurando"));
}

// The restore's last rename refused by the system (the copy's folder mounted on itself once it
// is beside the storage): the current storage goes back and the user is told; and when the way
// back is refused too (the data moved aside mounted likewise), nothing is removed, the caller is
// told the restore will be finished by the next start, which finishes it.
TEST(Restauracao, UltimaTrocaRecusadaNaoApagaNada) {
    for (const bool volta_recusada : {false, true}) {
        SCOPED_TRACE(volta_recusada);
        Dados d;
        std::vector<std::unique_ptr<PastaPresa>> presas;
        const auto prender = [&](EtapaRestauracao e) {
            if (e == EtapaRestauracao::CopiaAoLado)
                presas.push_back(std::make_unique<PastaPresa>(d.navegador + ".restaurando"));
            if (e == EtapaRestauracao::DadosGuardados && volta_recusada)
                for (QDirIterator it(d.copias, {"navegador"}, QDir::Dirs,
                                     QDirIterator::Subdirectories);
                     it.hasNext();)
                    if (const QString n = it.next(); n.contains("_substituidos"))
                        presas.push_back(std::make_unique<PastaPresa>(n));
        };
        const QDateTime agora = QDateTime::currentDateTime();
        if (volta_recusada) {
            EXPECT_THROW(restaurar_copia(d.pasta, d.navegador, d.segunda, agora, "1.4.2", prender),
                         RestauracaoInacabada);
        } else {
            try {
                restaurar_copia(d.pasta, d.navegador, d.segunda, agora, "1.4.2", prender);
                ADD_FAILURE() << "restored through a refused rename";
            } catch (const RestauracaoInacabada&) {
                ADD_FAILURE() << "the storage could go back";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find("não puderam ser postos no lugar"),
                          std::string::npos)
                    << e.what();
            }
        }
        if (presas.empty() || !presas.front()->presa)
            GTEST_SKIP() << "mounting a folder on itself needs root";
        presas.clear();
        if (volta_recusada) {
            EXPECT_FALSE(QFileInfo::exists(d.navegador));
            EXPECT_TRUE(QFileInfo::exists(d.copias + "/restaurar.json"));
            EXPECT_EQ(marca_local(d.navegador + ".restaurando"), "local segunda");
        } else {
            EXPECT_EQ(marca_local(d.navegador), "local terça");
            EXPECT_FALSE(QFileInfo::exists(d.copias + "/restaurar.json"));
        }
        restaurar_pendente(d.pasta, d.navegador, agora, "1.4.2");
        EXPECT_EQ(marca_local(d.navegador), volta_recusada ? "local segunda" : "local terça");
        EXPECT_EQ(QDir(d.pasta).entryList({"navegador*"}, QDir::Dirs | QDir::Hidden),
                  QStringList{"navegador"});
        // The data moved aside are listed when the restore was finished, and only then.
        EXPECT_EQ(listar_copias(d.copias).size(), volta_recusada ? 2u : 1u);
    }
}

// A large copy, so that a restore of it can be cut off while it copies.
Copia copia_grande(const Dados& d) {
    const QString origem = d.raiz.filePath("origem");
    armazenamento_falso(origem, "grande");
    const QByteArray mega(1 << 20, 'd');
    for (int i = 0; i < 80; ++i)
        teste::escrever(QDir(origem).filePath(QString("IndexedDB/db/%1.ldb").arg(i)), mega);
    return *copiar_no_inicio(d.pasta, origem, QDateTime(QDate(2026, 3, 4), QTime(8, 0)), "1.4.2", 0)
                .copia;
}

int arquivos_abaixo(const QString& pasta, const QStringList& filtro) {
    int n = 0;
    for (QDirIterator it(pasta, filtro, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
         it.hasNext();)
        for (QDirIterator dentro(it.next(), QDir::Files | QDir::Hidden,
                                 QDirIterator::Subdirectories);
             dentro.hasNext(); dentro.next())
            ++n;
    return n;
}

// The restore the user accepted, done by the next start in a process of its own and killed
// (SIGKILL) while it copies: the start after it does it whole, and the data replaced are kept.
TEST(Restauracao, CortadaAoCopiarEFeitaNoInicioSeguinte) {
    Dados d;
    const Copia grande = copia_grande(d);
    pedir_restauracao(d.pasta, grande);
    QProcess filho;
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert("TORVELINA_TESTE_PASTA", d.pasta);
    filho.setProcessEnvironment(amb);
    filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    filho.start(QString::fromStdString(::testing::internal::GetArgvs().at(0)),
                {"--gtest_also_run_disabled_tests",
                 "--gtest_filter=Restauracao.DISABLED_RestaurarPendente"});
    ASSERT_TRUE(filho.waitForStarted());
    QDeadlineTimer prazo(60000);
    bool no_meio = false;
    while (!no_meio && !prazo.hasExpired() && filho.state() == QProcess::Running) {
        no_meio = arquivos_abaixo(d.pasta, {"navegador.*"}) >= 6;
        if (!no_meio) QThread::msleep(1);
    }
    ASSERT_TRUE(no_meio) << "the restore ended before it could be killed";
    filho.kill();
    filho.waitForFinished();
    EXPECT_EQ(marca_local(d.navegador), "local terça");

    const std::optional<Copia> feita =
        restaurar_pendente(d.pasta, d.navegador, QDateTime::currentDateTime(), "1.4.2");
    ASSERT_TRUE(feita);
    EXPECT_EQ(feita->pasta, grande.pasta);
    EXPECT_EQ(marca_local(d.navegador), "local grande");
    EXPECT_EQ(tamanho_arvore(d.navegador), tamanho_arvore(grande.navegador()));
    EXPECT_EQ(QDir(d.pasta).entryList({"navegador*"}, QDir::Dirs | QDir::Hidden),
              QStringList{"navegador"});
    const std::vector<Copia> lista = listar_copias(d.copias);
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(marca_local(lista[0].navegador()), "local terça");
    EXPECT_FALSE(restaurar_pendente(d.pasta, d.navegador, QDateTime::currentDateTime(), "1.4.2"));
}

// A restore killed (SIGKILL) right after each of its steps, the start's and the restore
// program's (which asks nothing of the next start), with the copies on the data's disk or on a
// second one, and with the storage itself on a second disk, linked back: the next start finishes
// it or does it again, the data it replaced are listed, and nothing is left beside the storage
// nor among the copies.
TEST(Restauracao, CortadaEmCadaEtapaETerminadaNoInicioSeguinte) {
    enum Lugar { TudoNoDisco, CopiasFora, ArmazenamentoFora };
    for (const auto& [lugar, do_programa_de_restauracao] : {std::pair{TudoNoDisco, false},
                                                            {TudoNoDisco, true},
                                                            {CopiasFora, false},
                                                            {CopiasFora, true},
                                                            {ArmazenamentoFora, false},
                                                            {ArmazenamentoFora, true}})
        for (const EtapaRestauracao etapa :
             {EtapaRestauracao::CopiaAoLado, EtapaRestauracao::ConjuntoFeito,
              EtapaRestauracao::DadosGuardados, EtapaRestauracao::CopiaNoLugar}) {
            SCOPED_TRACE(testing::Message()
                         << lugar << " " << do_programa_de_restauracao << " " << int(etapa));
            std::optional<teste::DiscoPequeno> disco;
            if (lugar != TudoNoDisco && !disco.emplace(2048).montado())
                GTEST_SKIP() << "mounting a file system needs root";
            Dados d(lugar == CopiasFora ? disco->caminho("copias") : QString(),
                    lugar == ArmazenamentoFora ? disco->caminho("navegador") : QString());
            QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
            amb.insert("TORVELINA_TESTE_PASTA", d.pasta);
            amb.insert("TORVELINA_TESTE_MATAR_EM", QString::number(int(etapa)));
            if (do_programa_de_restauracao)
                amb.insert("TORVELINA_TESTE_COPIA", d.segunda.pasta);
            else
                pedir_restauracao(d.pasta, d.segunda);
            lembrar_pergunta_pendente(d.pasta, {"um dano nos dados substituídos"});
            QProcess filho;
            filho.setProcessEnvironment(amb);
            filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            filho.start(QString::fromStdString(::testing::internal::GetArgvs().at(0)),
                        {"--gtest_also_run_disabled_tests",
                         "--gtest_filter=Restauracao.DISABLED_RestaurarPendente"});
            ASSERT_TRUE(filho.waitForFinished(60000));
            ASSERT_EQ(filho.exitStatus(), QProcess::CrashExit);

            restaurar_pendente(d.pasta, d.navegador, QDateTime::currentDateTime(), "1.4.2");
            EXPECT_EQ(marca_local(d.navegador), "local segunda");
            EXPECT_EQ(QDir(d.pasta).entryList({"navegador*"}, QDir::AllEntries | QDir::Hidden),
                      QStringList{"navegador"});
            if (lugar == ArmazenamentoFora) {
                EXPECT_TRUE(e_ligacao(d.navegador));
                EXPECT_EQ(QDir(disco->caminho())
                              .entryList({"navegador*"}, QDir::AllEntries | QDir::Hidden),
                          QStringList{"navegador"});
            }
            EXPECT_FALSE(QFileInfo::exists(d.copias + "/restaurar.json"));
            // The question left unanswered was about the data replaced.
            EXPECT_EQ(pergunta_pendente(d.pasta), QStringList());
            QStringList substituidos;
            QStringList listadas;
            for (const Copia& c : listar_copias(d.copias)) {
                listadas << QFileInfo(c.pasta).fileName();
                if (c.tipo == Copia::Tipo::Substituidos) substituidos << marca_local(c.navegador());
            }
            // Killed after the copy was in place, the start finds it there: no second set of
            // the restored files, which would push real replaced data out of the rotation.
            EXPECT_EQ(substituidos, QStringList{"local terça"});
            listadas.sort();
            EXPECT_EQ(pastas_das_copias(d), listadas);
            EXPECT_TRUE(copias_sem_registro(d.copias).empty());
            EXPECT_FALSE(
                restaurar_pendente(d.pasta, d.navegador, QDateTime::currentDateTime(), "1.4.2"));
        }
}

// The killed process of the tests above: the start's restore, or the restore program's of the
// copy TORVELINA_TESTE_COPIA; killed after the step TORVELINA_TESTE_MATAR_EM, when set.
TEST(Restauracao, DISABLED_RestaurarPendente) {
    const QString pasta = qEnvironmentVariable("TORVELINA_TESTE_PASTA");
    bool matar = false;
    const int etapa = qEnvironmentVariableIntValue("TORVELINA_TESTE_MATAR_EM", &matar);
    const auto ao_passar = [&](EtapaRestauracao e) {
        if (matar && int(e) == etapa) ::kill(::getpid(), SIGKILL);
    };
    const QString navegador = QDir(pasta).filePath("navegador");
    const QDateTime agora = QDateTime::currentDateTime();
    if (const QString copia = qEnvironmentVariable("TORVELINA_TESTE_COPIA"); !copia.isEmpty())
        restaurar_copia(pasta, navegador, *ler_copia(copia), agora, "1.4.2", ao_passar);
    else
        restaurar_pendente(pasta, navegador, agora, "1.4.2", ao_passar);
}

}  // namespace
}  // namespace torvelina
