// The second place of the copies: the newest copy written there once, rotated as at home beside
// another computer's files; a place missing, read-only, pulled out mid-write or full leaves nothing
// listed and is told after 7 days; and a copy file brought to another computer's data folder and
// restored there whole, or not at all.
#include "backup/outro_lugar.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "armazenamento_teste.h"
#include "backup/arquivo_copia.h"
#include "backup/codigo_recuperacao.h"
#include "backup/copia_inicio.h"
#include "backup/decisoes_copia.h"
#include "backup/trazer_copia.h"
#include "disco_pequeno.h"
#include "valores_qt_legiveis.h"

namespace torvelina {
namespace {

using teste::escrever;
using teste::ler;
using Resultado = GravacaoOutroLugar::Resultado;

// A quick derivation: the program's own limits are no other code.
const LimitesDerivacao RAPIDOS{1, 8 << 20};

QDateTime dia(int d) {
    return QDateTime(QDate(2026, 3, 1).addDays(d - 1), QTime(8, 0));
}

QByteArray aleatorios(qint64 n) {
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
    return b;
}

// What a folder holds, hidden files included.
QStringList conteudo(const QString& pasta) {
    return QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                 QDir::Name);
}

// A data folder whose starts make copies, and a second place chosen for it.
struct Computador {
    QTemporaryDir raiz;
    QString pasta = raiz.filePath("dados");
    QString navegador = QDir(pasta).filePath("navegador");
    QString codigo = novo_codigo_recuperacao();
    ChaveCopias chave = criar_chave_copias(codigo, RAPIDOS);

    explicit Computador(qint64 grande = 64 * 1024) {
        teste::armazenamento_falso(navegador, "segunda");
        escrever(navegador + "/IndexedDB/file__0.indexeddb.leveldb/000005.ldb", aleatorios(grande));
    }
    void escolher(const QString& lugar) { guardar_outro_lugar(pasta, {lugar, chave, dia(1)}); }
    Copia copiar(int d) { return *copiar_no_inicio(pasta, navegador, dia(d), "1.4.2", 0).copia; }
};

bool montar(const QString& ponto, const QString& opcoes = "size=64m") {
    return QProcess::execute("mount", {"-t", "tmpfs", "-o", opcoes, "tmpfs", ponto}) == 0;
}

TEST(OutroLugar, CopiaMaisNovaVaiUmaVezEGiraComoEmCasa) {
    Computador pc;
    const QString lugar = pc.raiz.filePath("pen drive/Torvelina");
    QDir().mkpath(lugar);
    pc.copiar(1);
    EXPECT_EQ(copiar_para_outro_lugar(pc.pasta, dia(1)).resultado, Resultado::NaoEscolhido);
    EXPECT_TRUE(conteudo(lugar).isEmpty());

    // Beside this computer's copies: a writing cut off earlier, and another computer's copy file.
    const QString marca = "_" + pc.chave.publica.left(4).toHex() + EXTENSAO_ARQUIVO_COPIA;
    const QString parcial = lugar + "/" + PREFIXO_PARCIAL + "x" + marca;
    escrever(parcial, "cortado");
    Computador outro(0);
    const QString alheio = lugar + "/2026-01-01_08-00-00" + EXTENSAO_ARQUIVO_COPIA;
    gravar_arquivo_copia(outro.copiar(1), alheio, outro.chave);
    // The other computer's writing in progress.
    const QString parcial_alheio = lugar + "/" + PREFIXO_PARCIAL + "y" + EXTENSAO_ARQUIVO_COPIA;
    escrever(parcial_alheio, "sendo gravado");

    pc.escolher(lugar);
    const GravacaoOutroLugar g = copiar_para_outro_lugar(pc.pasta, dia(1));
    ASSERT_EQ(g.resultado, Resultado::Gravada) << g.motivo.toStdString();
    EXPECT_EQ(g.arquivo, lugar + "/2026-03-01_08-00-00" + marca);
    EXPECT_FALSE(QFileInfo::exists(parcial));
    EXPECT_TRUE(QFileInfo::exists(parcial_alheio));
    const ArquivoCopiaAberto aberto(g.arquivo, pc.codigo);
    EXPECT_EQ(aberto.info().feita, dia(1));
    std::optional<EstadoOutroLugar> estado = estado_outro_lugar(pc.pasta);
    ASSERT_TRUE(estado);
    EXPECT_EQ(estado->ultima_copia, dia(1));
    EXPECT_TRUE(estado->conferida);
    EXPECT_FALSE(estado->falha_desde.isValid());

    // Already there: nothing written again.
    EXPECT_EQ(copiar_para_outro_lugar(pc.pasta, dia(1)).resultado, Resultado::EmDia);
    EXPECT_EQ(listar_arquivos_copia(lugar).size(), 2);

    // Forty days of copies: the place keeps the copies rotation keeps at home, and the other
    // computer's file.
    for (int d = 2; d <= 40; ++d) {
        pc.copiar(d);
        ASSERT_EQ(copiar_para_outro_lugar(pc.pasta, dia(d)).resultado, Resultado::Gravada);
    }
    QStringList em_casa;
    for (const Copia& c : listar_copias(pasta_copias(pc.pasta)))
        em_casa << QFileInfo(c.pasta).fileName() + marca;
    em_casa << QFileInfo(alheio).fileName();
    em_casa.sort();
    EXPECT_EQ(listar_arquivos_copia(lugar), em_casa);
    EXPECT_EQ(em_casa.size(), COPIAS_RECENTES + SEMANAS_ANTERIORES + 1);
    const ResumoOutroLugar resumo = resumir_outro_lugar(lugar, pc.chave);
    EXPECT_TRUE(resumo.alcancado);
    EXPECT_EQ(resumo.quantas, COPIAS_RECENTES + SEMANAS_ANTERIORES);
    EXPECT_EQ(resumo.mais_nova, dia(40));
}

// A copy written to the place before this run found it damaged (the run marks it at home later):
// the next attempt takes its file away, so that the newest file there is a copy good at home, and
// a first copy marked damaged leaves the place without one rather than with it. Another
// computer's files stay.
TEST(OutroLugar, CopiaMarcadaDanificadaDepoisNaoFicaNoLugar) {
    Computador pc;
    const QString lugar = pc.raiz.filePath("pen drive");
    QDir().mkpath(lugar);
    pc.escolher(lugar);
    Computador outro(0);
    const QString alheio = lugar + "/2026-01-01_08-00-00" + EXTENSAO_ARQUIVO_COPIA;
    gravar_arquivo_copia(outro.copiar(1), alheio, outro.chave);

    const Copia primeira = pc.copiar(1);
    ASSERT_EQ(copiar_para_outro_lugar(pc.pasta, dia(1)).resultado, Resultado::Gravada);
    marcar_danificada(primeira);
    copiar_para_outro_lugar(pc.pasta, dia(1));
    EXPECT_EQ(resumir_outro_lugar(lugar, pc.chave).quantas, 0);

    const Copia segunda = pc.copiar(2);
    ASSERT_EQ(copiar_para_outro_lugar(pc.pasta, dia(2)).resultado, Resultado::Gravada);
    const Copia terceira = pc.copiar(3);
    ASSERT_EQ(copiar_para_outro_lugar(pc.pasta, dia(3)).resultado, Resultado::Gravada);
    marcar_danificada(terceira);
    const GravacaoOutroLugar g = copiar_para_outro_lugar(pc.pasta, dia(3));
    EXPECT_EQ(g.resultado, Resultado::EmDia);
    const ResumoOutroLugar resumo = resumir_outro_lugar(lugar, pc.chave);
    EXPECT_EQ(resumo.quantas, 1);
    EXPECT_EQ(resumo.mais_nova, segunda.feita);
    EXPECT_EQ(estado_outro_lugar(pc.pasta)->ultima_copia, segunda.feita);
    EXPECT_TRUE(QFileInfo::exists(alheio));
}

// The pen drive out (its folder gone), write-protected, or pulled out while the copy is written:
// nothing is listed there, the first failure is kept, the user is told once after 7 days with the
// date of the last copy there, and the place back takes the copy again.
TEST(OutroLugar, LugarAusenteOuRetiradoNaoDeixaNadaEEDitoDepoisDeSeteDias) {
    teste::DiscoPequeno disco(64);
    if (!disco.montado()) GTEST_SKIP() << "montar um disco pequeno pede root";
    Computador pc(2 << 20);
    const QString lugar = disco.caminho("Torvelina");
    QDir().mkpath(lugar);
    pc.escolher(lugar);
    pc.copiar(1);
    ASSERT_EQ(copiar_para_outro_lugar(pc.pasta, dia(1)).resultado, Resultado::Gravada);
    const QStringList primeiro = listar_arquivos_copia(lugar);

    const auto tentar = [&](int d, const std::function<void(qint64)>& gravados = {}) {
        pc.copiar(d);
        return copiar_para_outro_lugar(pc.pasta, dia(d), gravados);
    };
    // Day 2: the pen drive out.
    ASSERT_EQ(QProcess::execute("umount", {disco.caminho()}), 0);
    GravacaoOutroLugar g = tentar(2);
    EXPECT_EQ(g.resultado, Resultado::Falhou);
    EXPECT_EQ(g.motivo, "a pasta “" + lugar +
                            "” não foi encontrada (o pen drive ou o disco dela está "
                            "desconectado?)");
    EXPECT_FALSE(QFileInfo::exists(lugar));
    EXPECT_EQ(aviso_devido_outro_lugar(pc.pasta, dia(2)), "");

    // Day 4: back, write-protected.
    ASSERT_TRUE(montar(disco.caminho(), "ro,size=64m"));
    g = tentar(4);
    EXPECT_EQ(g.resultado, Resultado::Falhou);
    EXPECT_TRUE(g.motivo.startsWith("a pasta “" + lugar + "” não foi encontrada") ||
                g.motivo.startsWith("não é possível gravar na pasta “" + lugar))
        << g.motivo.toStdString();
    ASSERT_EQ(QProcess::execute("umount", {disco.caminho()}), 0);

    // Day 6: back, then pulled out once the writing has begun.
    ASSERT_TRUE(montar(disco.caminho()));
    QDir().mkpath(lugar);
    bool puxado = false;
    g = tentar(6, [&](qint64) {
        if (!puxado) puxado = QProcess::execute("umount", {"-l", disco.caminho()}) == 0;
    });
    ASSERT_TRUE(puxado);
    EXPECT_EQ(g.resultado, Resultado::Falhou);
    EXPECT_TRUE(listar_arquivos_copia(lugar).isEmpty());
    EXPECT_TRUE(conteudo(lugar).isEmpty());

    std::optional<EstadoOutroLugar> estado = estado_outro_lugar(pc.pasta);
    ASSERT_TRUE(estado);
    EXPECT_EQ(estado->falha_desde, dia(2));
    EXPECT_EQ(estado->ultima_copia, dia(1));
    EXPECT_EQ(aviso_devido_outro_lugar(pc.pasta, dia(8)), "");
    const QString aviso =
        "O Torvelina não consegue guardar a cópia dos dados em “" + lugar +
        "” desde 02/03/2026: " + g.motivo +
        ".\n\nA última cópia guardada lá é de 01/03/2026.\n\nConecte o pen drive ou o "
        "disco dessa pasta (ou confira a pasta na rede) e deixe o Torvelina aberto: a "
        "cópia é guardada lá sozinha. Para escolher outro lugar, use o programa "
        "“Restaurar dados do Torvelina”.";
    EXPECT_EQ(aviso_devido_outro_lugar(pc.pasta, dia(9)), aviso);
    // Due until the user has closed it; then once.
    EXPECT_EQ(aviso_devido_outro_lugar(pc.pasta, dia(10)), aviso);
    marcar_outro_lugar_avisado(pc.pasta, dia(10));
    EXPECT_EQ(aviso_devido_outro_lugar(pc.pasta, dia(10)), "");

    // Day 11: the pen drive back as it was pulled, a partial file left on it by the cut.
    ASSERT_TRUE(montar(disco.caminho()));
    QDir().mkpath(lugar);
    escrever(lugar + "/" + PREFIXO_PARCIAL + "2026-03-06_08-00-00_" +
                 pc.chave.publica.left(4).toHex() + EXTENSAO_ARQUIVO_COPIA,
             aleatorios(4096));
    g = tentar(11);
    ASSERT_EQ(g.resultado, Resultado::Gravada) << g.motivo.toStdString();
    EXPECT_EQ(conteudo(lugar), QStringList{QFileInfo(g.arquivo).fileName()});
    estado = estado_outro_lugar(pc.pasta);
    EXPECT_FALSE(estado->falha_desde.isValid());
    EXPECT_FALSE(estado->avisado);
    EXPECT_EQ(estado->ultima_copia, dia(11));
    Q_UNUSED(primeiro);
}

// A place with too little room for the copy and its margin is not written at all; one filled by
// something else while the copy is written keeps no part of it.
TEST(OutroLugar, LugarCheioNaoRecebeNemParteDaCopia) {
    teste::DiscoPequeno disco(64);
    if (!disco.montado()) GTEST_SKIP() << "montar um disco pequeno pede root";
    Computador pc(4 << 20);
    const QString lugar = disco.caminho("Torvelina");
    QDir().mkpath(lugar);
    pc.escolher(lugar);
    pc.copiar(1);

    disco.encher_ate_sobrar(MARGEM_OUTRO_LUGAR + (2 << 20));
    const qint64 livre = disco.livre();
    GravacaoOutroLugar g = copiar_para_outro_lugar(pc.pasta, dia(1));
    EXPECT_EQ(g.resultado, Resultado::Falhou);
    EXPECT_TRUE(g.motivo.startsWith("não há espaço livre suficiente em “" + lugar +
                                    "” (a cópia precisa de 3"))
        << g.motivo.toStdString();
    EXPECT_TRUE(conteudo(lugar).isEmpty());
    EXPECT_EQ(disco.livre(), livre);

    for (const QString& f : QDir(disco.caminho()).entryList({"enchimento*"}))
        QFile::remove(disco.caminho(f));
    g = copiar_para_outro_lugar(pc.pasta, dia(1), [&](qint64) {
        if (disco.livre() > (1 << 20)) disco.encher_ate_sobrar(0);
    });
    EXPECT_EQ(g.resultado, Resultado::Falhou);
    EXPECT_NE(g.motivo.indexOf("disco cheio"), -1) << g.motivo.toStdString();
    EXPECT_TRUE(conteudo(lugar).isEmpty());
    EXPECT_FALSE(estado_outro_lugar(pc.pasta)->ultima_copia.isValid());
}

// A copy file taken to another computer: restored there whole, whether it had data (kept aside)
// or none at all; a damaged or cut file changes nothing there.
TEST(TrazerCopia, DeOutroComputadorRestauradaInteiraOuNada) {
    Computador a(1 << 20);  // several messages: a byte changed after the first one
    const QString lugar = a.raiz.filePath("pen drive");
    QDir().mkpath(lugar);
    a.escolher(lugar);
    a.copiar(1);
    const GravacaoOutroLugar g = copiar_para_outro_lugar(a.pasta, dia(1));
    ASSERT_EQ(g.resultado, Resultado::Gravada);

    {
        SCOPED_TRACE("computador novo");
        QTemporaryDir b;
        const QString pasta = b.filePath("dados");
        const QString navegador = pasta + "/navegador";
        Copia trazida;
        EXPECT_FALSE(trazer_copia(pasta, navegador, ArquivoCopiaAberto(g.arquivo, a.codigo), dia(3),
                                  "1.5.0", &trazida));
        EXPECT_EQ(teste::marca_local(navegador), "local segunda");
        const std::vector<Copia> copias = listar_copias(pasta_copias(pasta));
        ASSERT_EQ(copias.size(), 1u);
        EXPECT_EQ(copias[0].pasta, trazida.pasta);
        EXPECT_EQ(copias[0].feita, dia(1));
        EXPECT_EQ(copias[0].ordem, 1);
    }

    SCOPED_TRACE("computador com dados e cópias");
    Computador c;
    teste::armazenamento_falso(c.navegador, "terça");
    c.copiar(20);
    c.copiar(21);
    const QString copias = pasta_copias(c.pasta);
    const QByteArray original = ler(g.arquivo);
    for (const qint64 onde : {original.size() / 2, original.size() - 100}) {
        QByteArray alterado = original;
        alterado[onde] = static_cast<char>(alterado[onde] ^ 0x01);
        const QString arquivo = c.raiz.filePath("alterado" + QString(EXTENSAO_ARQUIVO_COPIA));
        QFile::remove(arquivo);
        escrever(arquivo, alterado);
        // Opened: the damage is past what the opening reads.
        const ArquivoCopiaAberto aberto(arquivo, a.codigo);
        EXPECT_THROW(trazer_copia(c.pasta, c.navegador, aberto, dia(22), "1.5.0"),
                     ArquivoCopiaDanificado);
        EXPECT_EQ(teste::marca_local(c.navegador), "local terça");
        EXPECT_EQ(conteudo(copias).size(), 2) << conteudo(copias).join(" ").toStdString();
    }
    Copia trazida;
    const std::optional<Copia> substituidos = trazer_copia(
        c.pasta, c.navegador, ArquivoCopiaAberto(g.arquivo, a.codigo), dia(22), "1.5.0", &trazida);
    ASSERT_TRUE(substituidos);
    EXPECT_EQ(teste::marca_local(c.navegador), "local segunda");
    EXPECT_EQ(teste::marca_local(substituidos->navegador()), "local terça");
    const std::vector<Copia> lista = listar_copias(copias);
    ASSERT_EQ(lista.size(), 4u);
    EXPECT_EQ(lista[0].pasta, substituidos->pasta);
    EXPECT_EQ(lista[1].pasta, trazida.pasta);
    EXPECT_EQ(lista[1].feita, dia(1));
    EXPECT_EQ(lista[2].feita, dia(21));
}

}  // namespace
}  // namespace torvelina
