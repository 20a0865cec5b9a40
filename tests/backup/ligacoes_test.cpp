// Folders the program cleans, rotates, renames or restores found as links to the user's own
// folders: each is removed as a link, and what it leads to is never removed, renamed or written.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <functional>

#include "armazenamento_teste.h"
#include "backup/copia_inicio.h"
#include "backup/reparo_logs.h"
#include "backup/restauracao.h"
#include "valores_qt_legiveis.h"

namespace torvelina {
namespace {

using teste::armazenamento_falso;
using teste::escrever;
using teste::marca_local;

// Every file below `pasta`, by its path there, with its contents.
QMap<QString, QByteArray> arquivos(const QString& pasta) {
    QMap<QString, QByteArray> m;
    for (QDirIterator it(pasta, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString caminho = it.next();
        m.insert(QDir(pasta).relativeFilePath(caminho), teste::ler(caminho));
    }
    return m;
}

// A data folder whose storage holds "terça" and one copy of Monday's, beside the user's own
// folder "Documentos" (outside the data folder).
struct Dados {
    QTemporaryDir raiz;
    QString pasta = raiz.filePath("dados");
    QString navegador = QDir(pasta).filePath("navegador");
    QString copias = pasta_copias(pasta);
    QString documentos = raiz.filePath("Documentos");
    Copia segunda;
    Dados() {
        escrever(documentos + "/contrato.pdf", "contrato");
        escrever(documentos + "/Fotos/ferias.jpg", "ferias");
        escrever(documentos + "/Planilhas/caixa.ods", "caixa");
        armazenamento_falso(navegador, "segunda");
        segunda = *copiar_no_inicio(pasta, navegador, QDateTime(QDate(2026, 3, 2), QTime(8, 0)),
                                    "1.4.2", 0)
                       .copia;
        armazenamento_falso(navegador, "terça");
    }
    // A link at `caminho` to the user's folder.
    void ligar(const QString& caminho) const {
        ASSERT_TRUE(QFile::link(documentos, caminho)) << caminho.toStdString();
    }
    // What a start does before its engine opens the storage: a restore asked for or cut off,
    // then the copy of the day (with its cleanup and rotation).
    void iniciar() const {
        const QDateTime agora(QDate(2026, 3, 3), QTime(8, 0));
        try {
            restaurar_pendente(pasta, navegador, agora, "1.4.2");
        } catch (const std::exception&) {
        }
        try {
            copiar_no_inicio(pasta, navegador, agora, "1.4.2", 0);
        } catch (const std::exception&) {
        }
    }
};

TEST(Ligacoes, NadaEApagadoAtravesDeUmaLigacao) {
    struct Caso {
        const char* nome;
        // Puts a link where the program expects one of its folders; the link's path.
        std::function<QString(Dados&)> preparar;
        std::function<void(Dados&)> fazer;
    };
    const auto iniciar = [](Dados& d) { d.iniciar(); };
    const Caso casos[] = {
        {"a copy cut off, cleaned at start",
         [](Dados& d) {
             const QString l = d.copias + "/" + PREFIXO_PARCIAL + "2026-03-01_08-00-00";
             d.ligar(l);
             return l;
         },
         iniciar},
        {"a restore's files being copied, cleaned at start",
         [](Dados& d) {
             d.ligar(d.navegador + ".restaurando-parcial");
             return d.navegador + ".restaurando-parcial";
         },
         iniciar},
        {"a restore's complete files beside the storage, cleaned at start",
         [](Dados& d) {
             d.ligar(d.navegador + ".restaurando");
             return d.navegador + ".restaurando";
         },
         iniciar},
        {"a restore's complete files with no storage in place: never put in place",
         [](Dados& d) {
             EXPECT_TRUE(QDir(d.navegador).removeRecursively());
             d.ligar(d.navegador + ".restaurando");
             return d.navegador + ".restaurando";
         },
         iniciar},
        {"the replaced storage waiting to go, cleaned at start",
         [](Dados& d) {
             d.ligar(d.navegador + ".substituido");
             return d.navegador + ".substituido";
         },
         iniciar},
        {"a restore's files being copied, cleaned by the restore",
         [](Dados& d) {
             d.ligar(d.navegador + ".restaurando-parcial");
             return d.navegador + ".restaurando-parcial";
         },
         [](Dados& d) {
             restaurar_copia(d.pasta, d.navegador, d.segunda, QDateTime::currentDateTime(),
                             "1.4.2");
             EXPECT_EQ(marca_local(d.navegador), "local segunda");
         }},
        {"a copy's files rotated away",
         [](Dados& d) {
             EXPECT_TRUE(QDir(d.segunda.navegador()).removeRecursively());
             d.ligar(d.segunda.navegador());
             return d.segunda.navegador();
         },
         [](Dados& d) { remover_copia(d.segunda); }},
        {"the folder where the start keeps a log damaged at its end",
         [](Dados& d) {
             d.ligar(d.pasta + "/danificados");
             return d.pasta + "/danificados";
         },
         [](Dados& d) {
             // The fake storage's logs are no records the engine can read: each is kept aside.
             const ReparoLogs r =
                 reparar_logs(d.pasta, d.navegador, QDateTime(QDate(2026, 3, 3), QTime(8, 0)));
             EXPECT_EQ(r.danos.size(), 2) << r.danos.join("\n").toStdString();
             EXPECT_EQ(teste::ler_ou_ausente(d.pasta + "/danificados/2026-03-03_08-00-00/Local "
                                                       "Storage/leveldb/000003.log"),
                       "local terça");
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Dados d;
        const QMap<QString, QByteArray> antes = arquivos(d.documentos);
        const QString ligacao = caso.preparar(d);
        caso.fazer(d);
        EXPECT_EQ(arquivos(d.documentos), antes);
        EXPECT_FALSE(QFileInfo(ligacao).isSymLink()) << "the link is still there";
        EXPECT_FALSE(QFileInfo(d.navegador).isSymLink()) << "the storage leads to the folder";
    }
}

// The storage itself a link (moved elsewhere by someone and linked back): a restore puts the
// copy's files where the link leads and keeps the link, so the data stay where they were put; the
// data replaced are kept whole in the copies as a folder of their own, and removing them later
// leaves the restored data untouched.
TEST(Ligacoes, ArmazenamentoLigadoERestaurado) {
    Dados d;
    const QString longe = d.raiz.filePath("outro disco/navegador");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(longe).absolutePath()));
    ASSERT_TRUE(QDir().rename(d.navegador, longe));
    ASSERT_TRUE(QFile::link(longe, d.navegador));
    const QMap<QString, QByteArray> antes = arquivos(longe);

    const std::optional<Copia> substituidos =
        restaurar_copia(d.pasta, d.navegador, d.segunda, QDateTime::currentDateTime(), "1.4.2");
    EXPECT_EQ(QFileInfo(d.navegador).symLinkTarget(), longe);
    EXPECT_EQ(marca_local(longe), "local segunda");
    ASSERT_TRUE(substituidos);
    EXPECT_FALSE(QFileInfo(substituidos->navegador()).isSymLink());
    EXPECT_EQ(arquivos(substituidos->navegador()), antes);
    const QMap<QString, QByteArray> restaurados = arquivos(longe);
    remover_copia(*substituidos);
    EXPECT_FALSE(QFileInfo::exists(substituidos->pasta));
    EXPECT_EQ(arquivos(longe), restaurados);
}

}  // namespace
}  // namespace torvelina
