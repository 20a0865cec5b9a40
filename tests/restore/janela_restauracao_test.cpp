// The restore program: refused while Torvelina runs on the data folder, restoring once it is
// closed, and undoing a restore the same way.
#include "restore/janela_restauracao.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "armazenamento_teste.h"
#include "arquivos_teste.h"
#include "backup/arvore_arquivos.h"
#include "backup/copia_inicio.h"
#include "backup/copias_paradas.h"
#include "backup/restauracao.h"
#include "core/pastas.h"
#include "instance/instancia.h"
#include "pastas_temporarias.h"
#include "restauracao_teste.h"
#include "update/pagina_anterior.h"
#include "update/substituir.h"
#include "valores_qt_legiveis.h"
#include "versions/registro.h"

namespace torvelina {
namespace {

// The storage's files below `navegador`, caches left out, relative to it.
QStringList arquivos(const QString& navegador) {
    QStringList lista;
    for (QDirIterator it(navegador, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString relativo = QDir(navegador).relativeFilePath(it.next());
        if (!refeita_pelo_motor(relativo.section('/', 0, 0))) lista << relativo;
    }
    lista.sort();
    return lista;
}

// Until the list has checked the content of every copy it shows (60 s at most).
void esperar_conferencia(const QTreeWidget& lista) {
    const QDeadlineTimer prazo(60000);
    const auto conferindo = [&] {
        for (int i = 0; i < lista.topLevelItemCount(); ++i)
            if (lista.topLevelItem(i)->text(3) == "conferindo…") return true;
        return false;
    };
    while (conferindo() && !prazo.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

TEST(Restaurar, RecusaComOProgramaAbertoRestauraDepoisEDesfaz) {
    PastasTemporarias pastas_teste;
    const Pastas& p = pastas_teste.p();
    // A copy of Monday's data, made from a storage of its own.
    teste::copia_de_segunda(pastas_teste, QDateTime(QDate(2026, 3, 2), QTime(8, 0)));

    // Torvelina running on the data folder, its engine's storage made.
    QProcess programa;
    ASSERT_TRUE(teste::abrir_torvelina(programa, pastas_teste));

    teste::Pessoa conversa;
    JanelaRestauracao janela(conversa.conversa());
    const auto lista = janela.findChild<QTreeWidget*>("lista");
    ASSERT_EQ(lista->topLevelItemCount(), 1);
    EXPECT_EQ(lista->topLevelItem(0)->text(0), "cópia de 02/03/2026 às 08:00");
    EXPECT_EQ(lista->topLevelItem(0)->text(1), "1.4.2");
    EXPECT_EQ(lista->topLevelItem(0)->text(2), "0,0 MB");
    janela.findChild<QPushButton*>("restaurar")->click();
    EXPECT_EQ(conversa.avisos,
              QStringList{"Restaurar dados do Torvelina: Feche o Torvelina antes de restaurar os "
                          "dados."});
    EXPECT_TRUE(conversa.perguntas.isEmpty());
    EXPECT_EQ(lista->topLevelItemCount(), 1);

    ASSERT_TRUE(teste::fechar_torvelina(programa));
    const QStringList do_programa = arquivos(p.NAVEGADOR);
    ASSERT_FALSE(do_programa.isEmpty());

    // Closed: asked, restored, and offered to open the program.
    conversa.avisos.clear();
    janela.findChild<QPushButton*>("restaurar")->click();
    EXPECT_TRUE(conversa.avisos.isEmpty()) << conversa.avisos.join("\n").toStdString();
    ASSERT_EQ(conversa.perguntas.size(), 2);
    EXPECT_TRUE(conversa.perguntas[0].contains("trocados pela cópia de 02/03/2026 às 08:00"));
    EXPECT_EQ(conversa.aberturas, 1);
    EXPECT_EQ(teste::marca_local(p.NAVEGADOR), "local segunda");
    EXPECT_FALSE(QFileInfo::exists(arquivo_trava(p.PASTA)));
    // The program's data are listed first, as replaced today.
    ASSERT_EQ(lista->topLevelItemCount(), 2);
    EXPECT_TRUE(lista->topLevelItem(0)->text(0).startsWith(
        "dados substituídos em " + QDate::currentDate().toString("dd/MM/yyyy")));

    // Undone the same way: the program's own data back, file for file.
    lista->setCurrentItem(lista->topLevelItem(0));
    janela.findChild<QPushButton*>("restaurar")->click();
    EXPECT_EQ(arquivos(p.NAVEGADOR), do_programa);
    EXPECT_EQ(lista->topLevelItemCount(), 3);
    EXPECT_TRUE(conversa.avisos.isEmpty()) << conversa.avisos.join("\n").toStdString();
}

// Torvelina started while the restore program's question is open (the person on the phone is
// told to open it, or opens it while thinking): it opens as usual, and is not told that a
// running Torvelina does not answer; the restore then finds it open and replaces nothing.
TEST(Restaurar, ProgramaAbertoDuranteAPerguntaAbreNormalmente) {
    PastasTemporarias pastas_teste;
    const Pastas& p = pastas_teste.p();
    teste::copia_de_segunda(pastas_teste, QDateTime(QDate(2026, 3, 2), QTime(8, 0)));

    QProcess programa;
    programa.setProcessEnvironment(teste::ambiente_do_programa(pastas_teste.raiz.path()));
    QString erros;
    bool abriu = false;
    teste::Pessoa conversa;
    ConversaRestauracao c = conversa.conversa();
    const auto perguntar = c.perguntar;
    c.perguntar = [&](QWidget* pai, const QString& titulo, const QString& texto) {
        if (programa.state() == QProcess::NotRunning) {
            programa.start(CAMINHO_TORVELINA, {});
            QDeadlineTimer prazo(60000);
            while (!prazo.hasExpired() && !abriu && !erros.contains("não foi possível iniciar")) {
                programa.waitForReadyRead(50);
                erros += QString::fromUtf8(programa.readAllStandardError());
                abriu = QFileInfo::exists(p.NAVEGADOR + "/Local Storage");
            }
        }
        return perguntar(pai, titulo, texto);
    };
    JanelaRestauracao janela(c);
    janela.findChild<QPushButton*>("restaurar")->click();
    EXPECT_TRUE(abriu) << erros.toStdString();
    EXPECT_EQ(conversa.avisos,
              QStringList{"Restaurar dados do Torvelina: Feche o Torvelina antes de restaurar os "
                          "dados."});
    EXPECT_EQ(listar_copias(pasta_copias(p.PASTA)).size(), 1u);

    programa.terminate();
    if (!programa.waitForFinished(30000)) programa.kill();
    programa.waitForFinished();
    EXPECT_EQ(programa.exitCode(), 0);
}

// Answered no, or a copy marked damaged: nothing is restored and nothing is moved.
TEST(Restaurar, NadaMudaSemOSimNemComCopiaDanificada) {
    for (const bool danificada : {false, true}) {
        SCOPED_TRACE(danificada);
        PastasTemporarias pastas_teste;
        const Pastas& p = pastas_teste.p();
        Copia copia = teste::copia_de_segunda(pastas_teste, QDateTime::currentDateTime());
        if (danificada) marcar_danificada(copia);
        teste::armazenamento_falso(p.NAVEGADOR, "terça");

        teste::Pessoa conversa;
        conversa.resposta = false;
        JanelaRestauracao janela(conversa.conversa());
        const auto lista = janela.findChild<QTreeWidget*>("lista");
        esperar_conferencia(*lista);
        EXPECT_EQ(lista->topLevelItem(0)->text(3), danificada ? "danificada: não use" : "");
        janela.findChild<QPushButton*>("restaurar")->click();
        EXPECT_EQ(conversa.perguntas.size(), danificada ? 0 : 1);
        EXPECT_EQ(conversa.avisos.size(), danificada ? 1 : 0);
        EXPECT_EQ(teste::marca_local(p.NAVEGADOR), "local terça");
        EXPECT_EQ(lista->topLevelItemCount(), 1);
        EXPECT_EQ(conversa.aberturas, 0);
        EXPECT_FALSE(QFileInfo::exists(arquivo_trava(p.PASTA)));
    }
}

// The window was opened, then the copy chosen in it changed: rotated away by a start of the
// program, marked damaged by a run that found damage, or partly gone (a removal cut short by an
// earlier version). Asked to restore it, the window reads its state again: nothing is replaced,
// the person is told why, and the list shows the copies as they are.
TEST(Restaurar, CopiaQueMudouDepoisDeListadaNaoERestaurada) {
    struct Caso {
        const char* nome;
        std::function<void(const Pastas&, const QString& origem, const Copia&)> mudar;
        QString motivo;
    } casos[] = {
        {"apagada pela rotação",
         [](const Pastas& p, const QString& origem, const Copia&) {
             for (int dia = 3; dia <= 40; ++dia)
                 copiar_no_inicio(p.PASTA, origem,
                                  QDateTime(QDate(2026, 3, 2).addDays(dia), QTime(8, 0)), "1.4.2",
                                  0);
         },
         "não existe mais"},
        {"marcada danificada",
         [](const Pastas&, const QString&, const Copia& c) { marcar_danificada(c); },
         "dados danificados"},
        {"incompleta",
         [](const Pastas&, const QString&, const Copia& c) {
             QDir(c.navegador() + "/Local Storage").removeRecursively();
         },
         "faltam arquivos"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        PastasTemporarias pastas_teste;
        const Pastas& p = pastas_teste.p();
        const QString origem = pastas_teste.raiz.filePath("origem");
        const Copia segunda =
            teste::copia_de_segunda(pastas_teste, QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
        teste::armazenamento_falso(p.NAVEGADOR, "terça");

        teste::Pessoa conversa;
        JanelaRestauracao janela(conversa.conversa());
        const auto lista = janela.findChild<QTreeWidget*>("lista");
        ASSERT_EQ(lista->topLevelItemCount(), 1);
        caso.mudar(p, origem, segunda);
        janela.findChild<QPushButton*>("restaurar")->click();

        ASSERT_EQ(conversa.avisos.size(), 1) << conversa.perguntas.join("\n").toStdString();
        EXPECT_TRUE(conversa.avisos[0].contains("cópia de 02/03/2026 às 08:00"))
            << conversa.avisos[0].toStdString();
        EXPECT_TRUE(conversa.avisos[0].contains(caso.motivo)) << conversa.avisos[0].toStdString();
        EXPECT_TRUE(conversa.perguntas.isEmpty()) << conversa.perguntas.join("\n").toStdString();
        EXPECT_EQ(teste::marca_local(p.NAVEGADOR), "local terça");
        EXPECT_EQ(lista->topLevelItemCount(), int(listar_copias(pasta_copias(p.PASTA)).size()));
        EXPECT_FALSE(QFileInfo::exists(arquivo_trava(p.PASTA)));
    }
}

// A copy whose bytes rotted on the disk (sizes and times kept) is shown damaged once the list
// has checked its content, and is not restored.
TEST(Restaurar, CopiaApodrecidaApareceDanificadaNaLista) {
    PastasTemporarias pastas_teste;
    const Pastas& p = pastas_teste.p();
    const Copia copia = teste::copia_de_segunda(pastas_teste, QDateTime::currentDateTime());
    ASSERT_TRUE(teste::apodrecer(copia.navegador() + "/Local Storage/leveldb/000003.log"));
    teste::armazenamento_falso(p.NAVEGADOR, "terça");

    teste::Pessoa conversa;
    JanelaRestauracao janela(conversa.conversa());
    const auto lista = janela.findChild<QTreeWidget*>("lista");
    esperar_conferencia(*lista);
    EXPECT_EQ(lista->topLevelItem(0)->text(3), "danificada: não use");
    janela.findChild<QPushButton*>("restaurar")->click();
    EXPECT_TRUE(conversa.perguntas.isEmpty()) << conversa.perguntas.join("\n").toStdString();
    EXPECT_EQ(conversa.avisos.size(), 1);
    EXPECT_EQ(teste::marca_local(p.NAVEGADOR), "local terça");
}

// Torvelina could not make its copies: the window says why and what to do, above the list, and
// an empty list no longer promises a copy at the next opening.
TEST(Restaurar, MostraPorQueAsCopiasNaoEstaoSendoFeitas) {
    PastasTemporarias pastas_teste;
    const Pastas& p = pastas_teste.p();
    const auto texto_lista = [](JanelaRestauracao& janela) {
        return janela.findChild<QTreeWidget*>("lista")->topLevelItem(0)->text(0);
    };
    {
        teste::Pessoa c;
        JanelaRestauracao janela(c.conversa());
        EXPECT_FALSE(janela.findChild<QLabel*>("copias_paradas")->isVisibleTo(&janela));
        EXPECT_EQ(texto_lista(janela),
                  "Ainda não há cópias dos dados: o Torvelina faz a primeira "
                  "quando é aberto com dados guardados.");
    }
    QDir().mkpath(p.PASTA);
    anotar_copia_nao_feita(p.PASTA, QDateTime(QDate(2026, 3, 2), QTime(8, 0)),
                           "não foi possível criar a pasta das cópias", false);
    teste::Pessoa c;
    JanelaRestauracao janela(c.conversa());
    auto* paradas = janela.findChild<QLabel*>("copias_paradas");
    EXPECT_TRUE(paradas->isVisibleTo(&janela));
    EXPECT_EQ(paradas->text(),
              "O Torvelina ainda não conseguiu fazer nenhuma cópia dos dados: não foi possível "
              "criar a pasta das cópias.\n\nSem cópias recentes, os dados não poderão ser "
              "recuperados se forem danificados.\n\nReinicie o computador e abra o Torvelina de "
              "novo; se esta mensagem voltar, peça ajuda ao suporte técnico e mostre este aviso.");
    EXPECT_EQ(texto_lista(janela),
              "Ainda não há cópias dos dados: não foi possível criar a pasta das cópias.");

    // With copies made before it stopped: since the last one, and the same reason.
    teste::copia_de_segunda(pastas_teste, QDateTime(QDate(2026, 3, 1), QTime(8, 0)));
    anotar_copia_nao_feita(p.PASTA, QDateTime(QDate(2026, 3, 5), QTime(8, 0)),
                           "não há espaço livre suficiente no disco", true);
    janela.recarregar();
    EXPECT_TRUE(paradas->text().startsWith(
        "O Torvelina não consegue fazer a cópia diária dos dados desde 01/03/2026: não há espaço "
        "livre suficiente no disco.\n\n"))
        << paradas->text().toStdString();
    EXPECT_TRUE(
        paradas->text().endsWith("Libere espaço no disco do computador (apague arquivos "
                                 "que não usa e esvazie a lixeira): o Torvelina tenta fazer a "
                                 "cópia de novo sozinho, a cada hora e sempre que é aberto."));
}

// After a page update the restore program offers the way back to the earlier page, refused while
// Torvelina runs on the folder; "Não" changes nothing; yes puts the earlier page back as the
// program's own way back does (the record, the version not offered again) and offers to open
// Torvelina; the data are not touched, and the button goes.
TEST(Restaurar, VoltaParaAVersaoAnteriorDoSistema) {
    PastasTemporarias pastas_teste;
    const Pastas& p = pastas_teste.p();
    const QByteArray antiga =
        "<!doctype html><meta charset=utf-8><title>sistema</title><p>Versão 1.4.2</p>"
        "<script>function toast() {}</script>";
    const QByteArray nova =
        "<!doctype html><meta charset=utf-8><title>sistema</title><p>Versão 1.5.0</p>"
        "<script>function toast() {}</script>";
    // As the updater leaves it: 1.5.0 in place and proved, 1.4.2 kept.
    teste::escrever(caminho_pagina_instalada(), antiga);
    definir_versao_html("1.4.2");
    teste::escrever(caminho_pagina_instalada() + ".novo", nova);
    guardar_pagina_anterior("1.4.2", caminho_pagina_instalada() + ".novo", "1.5.0");
    substituir_arquivo(caminho_pagina_instalada() + ".novo", caminho_pagina_instalada());
    definir_versao_html("1.5.0");
    aprovar_pagina_nova("1.5.0");

    QProcess programa;
    ASSERT_TRUE(teste::abrir_torvelina(programa, pastas_teste));

    teste::Pessoa conversa;
    JanelaRestauracao janela(conversa.conversa());
    auto* voltar = janela.findChild<QPushButton*>("voltar_versao");
    ASSERT_TRUE(voltar);
    EXPECT_FALSE(voltar->isHidden());
    EXPECT_EQ(voltar->text(), "Voltar para a versão anterior do sistema (1.4.2)");
    voltar->click();
    EXPECT_EQ(conversa.avisos, QStringList{"Restaurar dados do Torvelina: Feche o Torvelina antes "
                                           "de voltar para a versão anterior do sistema."});
    EXPECT_TRUE(conversa.perguntas.isEmpty());

    ASSERT_TRUE(teste::fechar_torvelina(programa));
    EXPECT_EQ(ler_info()["html"], "1.5.0");
    const QStringList dados = arquivos(p.NAVEGADOR);
    ASSERT_FALSE(dados.isEmpty());

    conversa.avisos.clear();
    conversa.resposta = false;
    voltar->click();
    ASSERT_EQ(conversa.perguntas.size(), 1);
    EXPECT_EQ(conversa.perguntas[0],
              "Restaurar dados do Torvelina: Voltar para a versão anterior do sistema (1.4.2)?\n\n"
              "O sistema volta a ser o da versão 1.4.2, a que estava em uso antes da última "
              "atualização, e a versão 1.5.0 não será oferecida de novo. Seus dados não são "
              "apagados nem alterados.");
    EXPECT_EQ(teste::ler(caminho_pagina_instalada()), nova);
    EXPECT_EQ(ler_info()["html"], "1.5.0");

    conversa.resposta = true;
    voltar->click();
    EXPECT_TRUE(conversa.avisos.isEmpty()) << conversa.avisos.join("\n").toStdString();
    ASSERT_EQ(conversa.perguntas.size(), 3);
    EXPECT_EQ(conversa.perguntas[2],
              "Restaurar dados do Torvelina: Pronto: o sistema voltou para a versão 1.4.2. Seus "
              "dados foram mantidos.\n\nAbrir o Torvelina agora?");
    EXPECT_EQ(conversa.aberturas, 1);
    EXPECT_EQ(teste::ler(caminho_pagina_instalada()), antiga);
    EXPECT_EQ(ler_info()["html"], "1.4.2");
    EXPECT_EQ(versoes_recusadas(), QStringList{"1.5.0"});
    EXPECT_EQ(arquivos(p.NAVEGADOR), dados);
    EXPECT_TRUE(voltar->isHidden());
    EXPECT_FALSE(QFileInfo::exists(arquivo_trava(p.PASTA)));
}

}  // namespace
}  // namespace torvelina

namespace torvelina {
namespace {

// A copy whose record rotted on the disk is listed damaged where its date puts it, never left
// out nor restored; two restores in the same minute leave replaced-data sets told apart by their
// seconds, and the questions about such a set read as Portuguese.
TEST(Restaurar, RegistroIlegivelEConjuntosDoMesmoMinuto) {
    PastasTemporarias pastas_teste;
    const Pastas& p = pastas_teste.p();
    const Copia segunda =
        teste::copia_de_segunda(pastas_teste, QDateTime(QDate(2026, 3, 2), QTime(8, 0)));
    const Copia terca =
        teste::copia_de_segunda(pastas_teste, QDateTime(QDate(2026, 3, 3), QTime(8, 0)));
    teste::escrever(terca.pasta + "/copia.json", "{\"feita\": \"2026-03-03T1");
    teste::armazenamento_falso(p.NAVEGADOR, "quarta");
    for (const int segundo : {10, 40})
        restaurar_copia(p.PASTA, p.NAVEGADOR, segunda,
                        QDateTime(QDate(2026, 3, 4), QTime(8, 30, segundo)), "1.4.2");

    teste::Pessoa conversa;
    JanelaRestauracao janela(conversa.conversa());
    const auto lista = janela.findChild<QTreeWidget*>("lista");
    esperar_conferencia(*lista);
    QStringList linhas;
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        linhas << lista->topLevelItem(i)->text(0) + " | " + lista->topLevelItem(i)->text(3);
    EXPECT_EQ(linhas, QStringList({"dados substituídos em 04/03/2026 às 08:30:40 | dados de antes "
                                   "de uma restauração",
                                   "dados substituídos em 04/03/2026 às 08:30:10 | dados de antes "
                                   "de uma restauração",
                                   "cópia de 03/03/2026 às 08:00 | danificada: não use (registro "
                                   "ilegível)",
                                   "cópia de 02/03/2026 às 08:00 | "}));

    lista->setCurrentItem(lista->topLevelItem(2));
    janela.findChild<QPushButton*>("restaurar")->click();
    EXPECT_TRUE(conversa.perguntas.isEmpty()) << conversa.perguntas.join("\n").toStdString();
    ASSERT_EQ(conversa.avisos.size(), 1);
    EXPECT_TRUE(conversa.avisos[0].contains("danificados")) << conversa.avisos[0].toStdString();
    EXPECT_EQ(teste::marca_local(p.NAVEGADOR), "local segunda");

    // The older set holds "quarta", the data before both restores.
    lista->setCurrentItem(lista->topLevelItem(1));
    janela.findChild<QPushButton*>("restaurar")->click();
    ASSERT_EQ(conversa.perguntas.size(), 2) << conversa.avisos.join("\n").toStdString();
    EXPECT_TRUE(conversa.perguntas[0].contains(
        "trocados pelos dados substituídos em 04/03/2026 às 08:30:10."))
        << conversa.perguntas[0].toStdString();
    EXPECT_TRUE(conversa.perguntas[1].contains(
        "Pronto: os dados substituídos em 04/03/2026 às 08:30:10 foram restaurados."))
        << conversa.perguntas[1].toStdString();
    EXPECT_EQ(teste::marca_local(p.NAVEGADOR), "local quarta");
}

}  // namespace
}  // namespace torvelina
