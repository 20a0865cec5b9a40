// The data folder's disk while the program runs: nearly full at start, or filling while the page
// is open, the user is told in the program's own notice, once at each level, and at the margin
// that what is typed now may not be kept; on a disk with room nothing is said. The disk is a
// small file system the test mounts.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QWebEngineView>

#include "app/inicio/inicio.h"
#include "app/janela_apoio.h"
#include "core/encerramento.h"
#include "core/identidade.h"
#include "core/pastas.h"
#include "disco_pequeno.h"

namespace torvelina {
namespace {

const QByteArray PAGINA = R"(<!doctype html><html><head><meta charset="utf-8">
<title>sistema</title></head><body><script>
function toast(t) { document.title = 'aviso: ' + t; }
</script></body></html>)";

const QString QUASE_CHEIO =
    "Torvelina: O disco do computador está quase cheio \\(([0-9]+) MB livres\\)\\. Libere espaço "
    "para que o Torvelina continue guardando os seus dados com segurança\\.";
const QString SEM_ESPACO =
    "Torvelina: O disco do computador está ficando sem espaço \\(([0-9]+) MB livres\\)\\. Quando "
    "ele enche, o que for digitado no sistema deixa de ser guardado\\.\n\nLibere espaço agora: "
    "apague arquivos que não usa e esvazie a lixeira, ou peça ajuda ao suporte técnico\\.";
const QString CHEIO =
    "Torvelina: O disco do computador está cheio \\(([0-9]+) MB livres\\): o que for digitado "
    "agora pode não ser guardado\\.\n\nNão faça novos cadastros até liberar espaço: apague "
    "arquivos que não usa e esvazie a lixeira\\. Depois, confira se o que foi feito nos últimos "
    "minutos continua no sistema\\.";

// The program on a data folder on `disco`; `durante` runs once the page has loaded, while the
// program's notices are answered as a person would (each recorded as "title: text"); then the
// window closes. With `aceitar`, a notice is recorded again whenever its text changes, and is
// accepted only when `aceitar` says so (it is called with what was recorded so far).
QStringList avisos_da_execucao(teste::DiscoPequeno& disco,
                               const std::function<void(QStringList& avisos)>& durante,
                               const std::function<bool(const QStringList&)>& aceitar = {}) {
    const Pastas antes = pastas();
    fixar_pastas(teste::pastas_em(disco.caminho()));
    reiniciar_encerramento();
    teste::escrever(QDir(pastas().BASE).filePath(ARQ_HTML), PAGINA);
    QStringList avisos;
    QTimer leitor;
    QObject::connect(&leitor, &QTimer::timeout, [&] {
        if (auto* caixa = qobject_cast<QMessageBox*>(teste::dialogo_aberto())) {
            const QString aviso = caixa->windowTitle() + ": " + caixa->text();
            if (!aceitar || avisos.isEmpty() || avisos.last() != aviso) avisos << aviso;
            if (!aceitar || aceitar(avisos)) caixa->accept();
        }
    });
    leitor.start(20);
    Ganchos ganchos;
    ganchos.segundo_plano = [](const Janela&) {};
    ganchos.janela_aberta = [&](QWebEngineView& v) {
        auto carregada = std::make_shared<bool>(false);
        QObject::connect(&v, &QWebEngineView::loadFinished, &v, [&, carregada](bool) {
            if (std::exchange(*carregada, true)) return;
            QTimer::singleShot(0, &v, [&] {
                durante(avisos);
                v.close();
            });
        });
        QTimer::singleShot(180000, &v, [&v] { v.close(); });
    };
    iniciar(ganchos);
    fixar_pastas(antes);
    return avisos;
}

// Each notice matches its pattern in order, its figure the disk's own (within a few MB of what
// the test left free).
void conferir(const QStringList& avisos, const std::vector<std::pair<QString, qint64>>& esperados) {
    ASSERT_EQ(avisos.size(), qsizetype(esperados.size())) << avisos.join("\n---\n").toStdString();
    for (size_t i = 0; i < esperados.size(); ++i) {
        const QRegularExpressionMatch m =
            QRegularExpression("^" + esperados[i].first + "$").match(avisos[qsizetype(i)]);
        ASSERT_TRUE(m.hasMatch()) << avisos[qsizetype(i)].toStdString();
        EXPECT_NEAR(m.captured(1).toLongLong(), esperados[i].second, 12)
            << avisos[qsizetype(i)].toStdString();
    }
}

constexpr qint64 MB = 1024 * 1024;

TEST(DiscoNoInicio, QuaseCheioAvisaUmaVezComAPaginaJaAberta) {
    {
        teste::DiscoPequeno disco(200);
        if (!disco.montado()) GTEST_SKIP() << "montar um disco de teste exige root";
        const QStringList avisos = avisos_da_execucao(disco, [](QStringList& avisos) {
            teste::processar_ate([&] { return !avisos.isEmpty(); }, 30000);
        });
        conferir(avisos, {{QUASE_CHEIO, disco.livre() / MB}});
    }
    // With room, nothing (the page once loaded, and a few looks at the disk later).
    teste::DiscoPequeno disco(1024);
    const QStringList avisos = avisos_da_execucao(
        disco, [](QStringList&) { teste::processar_ate([] { return false; }, 5000); });
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join("\n").toStdString();
}

// Filled while the page is open, as another program or a large download would: told at each
// level, once, at the margin that what is typed now may not be kept.
TEST(DiscoNoInicio, DiscoQueEncheComOProgramaAbertoEAvisadoACadaNivel) {
    teste::DiscoPequeno disco(600);
    if (!disco.montado()) GTEST_SKIP() << "montar um disco de teste exige root";
    std::vector<qint64> deixados;
    const QStringList avisos = avisos_da_execucao(disco, [&](QStringList& avisos) {
        for (const qint64 sobrar : {250 * MB, 200 * MB, 100 * MB, 20 * MB}) {
            const qsizetype antes = avisos.size();
            disco.encher_ate_sobrar(sobrar);
            deixados.push_back(disco.livre() / MB);
            // 200 MB is the same level as 250 MB: no notice is awaited then.
            if (sobrar == 200 * MB) continue;
            ASSERT_TRUE(teste::processar_ate([&] { return avisos.size() > antes; }, 60000))
                << sobrar / MB;
        }
    });
    ASSERT_EQ(deixados.size(), 4u);
    conferir(avisos, {{QUASE_CHEIO, deixados[0]}, {SEM_ESPACO, deixados[2]}, {CHEIO, deixados[3]}});
}

// The disk fills further while the first notice is still open (the person away from the
// computer): the worse notice is told in it at once, not after it is closed.
TEST(DiscoNoInicio, AvisoPiorNaoEsperaOAvisoAberto) {
    teste::DiscoPequeno disco(600);
    if (!disco.montado()) GTEST_SKIP() << "montar um disco de teste exige root";
    std::vector<qint64> deixados;
    const QStringList avisos = avisos_da_execucao(
        disco,
        [&](QStringList& avisos) {
            disco.encher_ate_sobrar(250 * MB);
            deixados.push_back(disco.livre() / MB);
            ASSERT_TRUE(teste::processar_ate([&] { return avisos.size() >= 2; }, 90000));
        },
        [&](const QStringList& avisos) {
            // The first notice open: the disk fills to the margin under it.
            if (avisos.size() == 1 && deixados.size() == 1) {
                disco.encher_ate_sobrar(20 * MB);
                deixados.push_back(disco.livre() / MB);
            }
            return avisos.size() >= 2;
        });
    ASSERT_EQ(deixados.size(), 2u);
    conferir(avisos, {{QUASE_CHEIO, deixados[0]}, {CHEIO, deixados[1]}});
}

// A disk already full when the program opens: it says so and what to do, not only that a file
// could not be written.
TEST(DiscoNoInicio, CheioAoAbrirDizOQueFazer) {
    teste::DiscoPequeno disco(64);
    if (!disco.montado()) GTEST_SKIP() << "montar um disco de teste exige root";
    const Pastas antes = pastas();
    fixar_pastas(teste::pastas_em(disco.caminho()));
    ASSERT_TRUE(QDir().mkpath(pastas().PASTA));
    disco.encher_ate_sobrar(0);
    Ganchos ganchos;
    ganchos.segundo_plano = [](const Janela&) {};
    QString falha;
    try {
        iniciar(ganchos);
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    }
    fixar_pastas(antes);
    EXPECT_TRUE(
        falha.endsWith("instancia.lock: o disco do computador está cheio. Libere espaço "
                       "(apague arquivos que não usa e esvazie a lixeira) e abra o "
                       "Torvelina de novo."))
        << falha.toStdString();
}

// The page's IndexedDB moved to a second disk and linked back (a layout the README supports):
// that disk is watched too, and filling it is told, though the data folder's disk has room.
TEST(DiscoNoInicio, PastaDoArmazenamentoEmOutroDiscoTambemEVigiada) {
    teste::DiscoPequeno dados(1024);
    teste::DiscoPequeno segundo(600);
    if (!dados.montado() || !segundo.montado())
        GTEST_SKIP() << "montar um disco de teste exige root";
    const Pastas p = teste::pastas_em(dados.caminho());
    ASSERT_TRUE(QDir().mkpath(p.NAVEGADOR));
    ASSERT_TRUE(QDir().mkpath(segundo.caminho() + "/IndexedDB"));
    ASSERT_TRUE(QFile::link(segundo.caminho() + "/IndexedDB", p.NAVEGADOR + "/IndexedDB"));
    qint64 deixado = 0;
    const QStringList avisos = avisos_da_execucao(dados, [&](QStringList& avisos) {
        segundo.encher_ate_sobrar(250 * MB);
        deixado = segundo.livre() / MB;
        ASSERT_TRUE(teste::processar_ate([&] { return !avisos.isEmpty(); }, 60000));
    });
    conferir(avisos, {{QUASE_CHEIO, deixado}});
}

}  // namespace
}  // namespace torvelina
