// The restore program's second place and its copies brought to a new computer: the recovery code
// shown once and typed back, the first copy written there, what the window says of the copies
// here and there; a copy file opened with a wrong code, a damaged one, and one restored whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "armazenamento_teste.h"
#include "backup/arquivo_copia.h"
#include "backup/codigo_recuperacao.h"
#include "backup/copia_inicio.h"
#include "backup/outro_lugar.h"
#include "pastas_temporarias.h"
#include "restauracao_teste.h"
#include "restore/janela_restauracao.h"
#include "valores_qt_legiveis.h"

namespace torvelina {
namespace {

// Calls `acao` with the dialog named `nome` once it shows; the window's own loop runs it.
void quando_aparecer(const QString& nome, std::function<void(QDialog&)> acao) {
    auto* vigia = new QTimer;
    vigia->setInterval(20);
    QObject::connect(vigia, &QTimer::timeout, [vigia, nome, acao] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w);
                d && d->objectName() == nome && d->isVisible()) {
                vigia->stop();
                vigia->deleteLater();
                acao(*d);
                return;
            }
    });
    vigia->start();
}

void digitar_e_clicar(QDialog& d, const QString& codigo, const char* botao) {
    d.findChild<QLineEdit*>("codigo_digitado")->setText(codigo);
    d.findChild<QPushButton*>(botao)->click();
}

QString erro(QDialog& d) {
    return d.findChild<QLabel*>("erro")->text();
}

TEST(OutroLugarJanela, EscolhidoComOCodigoMostradoUmaVezEConferido) {
    PastasTemporarias pastas_teste;
    const Pastas& p = pastas_teste.p();
    teste::copia_de_segunda(pastas_teste, QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    teste::Pessoa pessoa;
    pessoa.pasta = pastas_teste.raiz.filePath("pen drive");
    QDir().mkpath(pessoa.pasta);

    JanelaRestauracao janela(pessoa.conversa());
    const auto resumo = [&](const char* nome) { return janela.findChild<QLabel*>(nome)->text(); };
    EXPECT_TRUE(resumo("resumo_outro_lugar").startsWith("Em outro lugar: nenhum lugar escolhido."));

    QString mostrado, mal_digitado;
    bool aceito = false;
    quando_aparecer("novo_codigo", [&](QDialog& d) {
        mostrado = d.findChild<QLabel*>("codigo_mostrado")->text();
        d.findChild<QPushButton*>("imprimir")->click();
        d.findChild<QPushButton*>("anotado")->click();
        // Two neighbours swapped in the 2nd group, as a hurried hand copies them.
        QString trocado = mostrado;
        std::swap(trocado[8], trocado[9]);
        if (trocado == mostrado) std::swap(trocado[9], trocado[10]);
        digitar_e_clicar(d, trocado, "conferir");
        mal_digitado = erro(d);
        digitar_e_clicar(d, QString(mostrado).replace('-', ' '), "conferir");
        aceito = d.result() == QDialog::Accepted;
    });
    janela.findChild<QPushButton*>("outro_lugar")->click();
    ASSERT_TRUE(aceito) << pessoa.avisos.join("\n").toStdString();
    EXPECT_EQ(mal_digitado, "Código digitado errado: confira o 2º grupo.");
    ASSERT_EQ(pessoa.impressos.size(), 1);
    EXPECT_TRUE(pessoa.impressos[0].contains(mostrado));

    // Kept, and the first copy written there at once: Torvelina is closed.
    const std::optional<OutroLugar> lugar = outro_lugar(p.PASTA);
    ASSERT_TRUE(lugar);
    EXPECT_EQ(lugar->pasta, pessoa.pasta);
    const QStringList arquivos = listar_arquivos_copia(pessoa.pasta);
    ASSERT_EQ(arquivos.size(), 1);
    EXPECT_EQ(ArquivoCopiaAberto(pessoa.pasta + "/" + arquivos[0], mostrado).info().versao,
              "1.4.2");
    ASSERT_EQ(pessoa.avisos.size(), 1);
    EXPECT_TRUE(pessoa.avisos[0].endsWith("A cópia mais recente já foi guardada e conferida."))
        << pessoa.avisos[0].toStdString();
    EXPECT_TRUE(resumo("resumo_outro_lugar")
                    .startsWith("Em outro lugar (“" + pessoa.pasta +
                                "”): 1 cópia, a mais recente de 02/03/2026 às 08:00, ocupando "))
        << resumo("resumo_outro_lugar").toStdString();
    EXPECT_TRUE(resumo("resumo_outro_lugar").endsWith("foi lida de volta e está boa."));
    EXPECT_TRUE(
        resumo("resumo_casa")
            .startsWith(
                "Neste computador: 1 cópia, a mais recente de 02/03/2026 às 08:00, ocupando "));
    QDeadlineTimer prazo(60000);
    while (resumo("resumo_casa").endsWith("conferindo….") && !prazo.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(resumo("resumo_casa").endsWith("Última conferência: a mais recente está boa."))
        << resumo("resumo_casa").toStdString();

    // The pen drive out: said so, the copies' count unknown.
    QDir(pessoa.pasta).removeRecursively();
    janela.recarregar();
    EXPECT_TRUE(resumo("resumo_outro_lugar").contains("a pasta não está acessível agora"));
}

TEST(OutroLugarJanela, DadosTrazidosDeOutroComputadorSoComOCodigoEInteiros) {
    // The other computer: its copy in its second place.
    QTemporaryDir outro;
    const QString dados_outro = outro.filePath("dados");
    teste::armazenamento_falso(dados_outro + "/navegador", "segunda");
    // Several of the file's messages: a byte changed in the last is past what the opening reads.
    teste::escrever(dados_outro + "/navegador/IndexedDB/file__0.indexeddb.leveldb/000005.ldb",
                    QByteArray(1 << 20, 'x'));
    copiar_no_inicio(dados_outro, dados_outro + "/navegador",
                     QDateTime(QDate(2026, 3, 2), QTime(8, 0)), "1.4.2", 0);
    const QString lugar = outro.filePath("nuvem");
    QDir().mkpath(lugar);
    const QString codigo = novo_codigo_recuperacao();
    guardar_outro_lugar(dados_outro, {lugar, criar_chave_copias(codigo, {1, 8 << 20}), {}});
    const GravacaoOutroLugar g = copiar_para_outro_lugar(dados_outro, QDateTime::currentDateTime());
    ASSERT_EQ(g.resultado, GravacaoOutroLugar::Resultado::Gravada) << g.motivo.toStdString();
    QByteArray alterado = teste::ler(g.arquivo);
    alterado[alterado.size() - 100] = static_cast<char>(alterado[alterado.size() - 100] ^ 1);
    const QString danificado = outro.filePath("danificado" + QString(EXTENSAO_ARQUIVO_COPIA));
    teste::escrever(danificado, alterado);

    // This computer: Torvelina just installed, never opened.
    PastasTemporarias pastas_teste;
    const Pastas& p = pastas_teste.p();
    teste::Pessoa pessoa;
    JanelaRestauracao janela(pessoa.conversa());
    QString outro_codigo, ultimo_erro;
    const auto abrir = [&](QDialog& d) {
        digitar_e_clicar(d, novo_codigo_recuperacao(), "abrir");
        outro_codigo = erro(d);
        digitar_e_clicar(d, codigo, "abrir");
        if (d.isVisible()) {
            ultimo_erro = erro(d);
            d.reject();
        }
    };

    pessoa.arquivo = danificado;
    quando_aparecer("abrir_copia", abrir);
    janela.findChild<QPushButton*>("trazer")->click();
    EXPECT_EQ(outro_codigo,
              "Esse código não abre esta cópia: ela foi gravada com outro código de recuperação.");
    ASSERT_EQ(pessoa.avisos.size(), 1) << ultimo_erro.toStdString();
    EXPECT_TRUE(pessoa.avisos[0].startsWith(
        "Restaurar dados do Torvelina: Nada foi trazido: o arquivo de cópia está danificado ou "
        "foi alterado"))
        << pessoa.avisos[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(p.NAVEGADOR));
    EXPECT_EQ(QDir(pasta_copias(p.PASTA))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());

    pessoa.arquivo = g.arquivo;
    pessoa.perguntas.clear();
    quando_aparecer("abrir_copia", abrir);
    janela.findChild<QPushButton*>("trazer")->click();
    ASSERT_EQ(pessoa.perguntas.size(), 2)
        << ultimo_erro.toStdString() << pessoa.avisos.join("\n").toStdString();
    EXPECT_TRUE(pessoa.perguntas[0].startsWith(
        "Restaurar dados do Torvelina: O arquivo tem a cópia de 02/03/2026 às 08:00 (1,0 MB), "
        "feita pelo Torvelina 1.4.2."))
        << pessoa.perguntas[0].toStdString();
    EXPECT_TRUE(pessoa.perguntas[1].startsWith(
        "Restaurar dados do Torvelina: Pronto: os dados da cópia de 02/03/2026 às 08:00 foram "
        "trazidos para este computador."));
    EXPECT_EQ(pessoa.aberturas, 1);
    EXPECT_EQ(teste::marca_local(p.NAVEGADOR), "local segunda");
    const auto lista = janela.findChild<QTreeWidget*>("lista");
    ASSERT_EQ(lista->topLevelItemCount(), 1);
    EXPECT_EQ(lista->topLevelItem(0)->text(0), "cópia de 02/03/2026 às 08:00");
}

}  // namespace
}  // namespace torvelina
