// The program's own system page, installed in a temporary data folder and shown by the real web
// engine with the bridge attached, driven by script as the clinic's staff would use it. Runs under
// a display (xvfb-run) with its own QApplication.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <memory>

#include "apoio_web.h"
#include "bridge/api.h"
#include "bridge/pagina_sistema.h"
#include "bridge/transporte.h"
#include "core/encerramento.h"
#include "core/pastas.h"
#include "janela_roteirizada.h"
#include "pastas_temporarias.h"
#include "valores_qt_legiveis.h"
#include "versions/registro.h"

using namespace torvelina;

namespace {

// Placed before the page's own scripts: keeps every script error, rejected promise left unhandled
// and console error, so a test can tell that the page ran cleanly.
const char VIGIA[] = R"JS(
window.erros_da_pagina = [];
window.addEventListener("error", function (e) { erros_da_pagina.push("erro: " + e.message); });
window.addEventListener("unhandledrejection", function (e) {
  erros_da_pagina.push("promessa: " + (e.reason && e.reason.message || e.reason));
});
(function (original) {
  console.error = function () {
    erros_da_pagina.push("console: " + Array.prototype.join.call(arguments, " "));
    return original.apply(console, arguments);
  };
})(console.error);
)JS";

class PaginaDoSistema : public PaginaComPonte {
  protected:
    void SetUp() override {
        PaginaComPonte::SetUp();
        QDir().mkpath(pastas().PASTA_APP);
        ASSERT_TRUE(QFile::copy(PAGINA_DO_SISTEMA, caminho_pagina_instalada()));
    }

    void TearDown() override {
        // Whatever a test did, the page ran without a script error.
        if (pagina) {
            EXPECT_EQ(js("erros_da_pagina"), QJsonArray());
        }
        PaginaComPonte::TearDown();
    }

    // The installed page as the window shows it, or, without the bridge, as a plain browser would.
    void abrir(bool com_ponte = true) {
        pagina = com_ponte ? criar_pagina_sistema(perfil.get(), endereco)
                           : new QWebEnginePage(perfil.get());
        QWebEngineScript vigia;
        vigia.setName("vigia");
        vigia.setSourceCode(VIGIA);
        vigia.setInjectionPoint(QWebEngineScript::DocumentCreation);
        vigia.setWorldId(QWebEngineScript::MainWorld);
        pagina->scripts().insert(vigia);
        if (com_ponte) ligar_ponte(*pagina, *api, endereco);
        vista->setPage(pagina);
        recarregar();
    }

    void recarregar() { carregar(endereco); }

    bool esperar_que(const QString& condicao) {
        return QTest::qWaitFor([&] { return js(condicao).toBool(); }, 20000);
    }

    void clicar(const QString& seletor) {
        js("document.querySelector(\"" + seletor + "\").click()");
    }

    QJsonValue avisos() {
        return js("Array.from(document.querySelectorAll('#avisos .aviso'), a => a.textContent)");
    }

    QJsonValue linhas(const QString& corpo) {
        return js("Array.from(document.querySelectorAll('#" + corpo +
                  " tr'), l => Array.from(l.cells, c => c.textContent))");
    }

    // The agenda as the page keeps it, as [name, date, time] rows.
    QJsonValue agenda_guardada() {
        return js(
            "JSON.parse(localStorage.getItem('vandrelia.agenda') || '[]')"
            ".map(a => [a.nome, a.data, a.hora])");
    }

    // Fills the new appointment form and sends it.
    void agendar(const QString& nome, const QString& data, const QString& hora) {
        js(QString("document.getElementById('campo-nome').value = '%1',"
                   "document.getElementById('campo-data').value = '%2',"
                   "document.getElementById('campo-hora').value = '%3',"
                   "document.getElementById('form-agendamento').requestSubmit()")
               .arg(nome, data, hora));
    }

    // Runs the selection on the import screen and waits until every chosen file has its outcome.
    void importar(const QStringList& resposta) {
        const size_t perguntas = roteiro.filtros.size();
        roteiro.resposta_abrir = resposta;
        clicar("nav button[data-tela=importar]");
        clicar("#botao-selecionar");
        ASSERT_TRUE(QTest::qWaitFor([&] { return roteiro.filtros.size() > perguntas; }, 20000));
        ASSERT_TRUE(terminou_de_ler());
    }

    bool terminou_de_ler() {
        return esperar_que(
            "!document.getElementById('botao-selecionar').disabled && !Array.from("
            "document.querySelectorAll('#lista-arquivos td')).some(c => c.textContent === "
            "'Lendo…')");
    }
};

QJsonArray linha(const QString& a, const QString& b, const QString& c) {
    return QJsonArray{a, b, c};
}

QString tamanho(const QString& caminho) {
    return QString::number(QFileInfo(caminho).size()) + " B";
}

TEST_F(PaginaDoSistema, RodapeComAsVersoesELinksForaDoPrograma) {
    gravar_info(json{{"html", "1.5.0"}});
    abrir();
    ASSERT_TRUE(esperar_que("document.getElementById('versoes').textContent !== ''"));
    EXPECT_EQ(js("document.getElementById('versoes').textContent"),
              QString::fromUtf8("Programa 1.4.2 · Página 1.5.0"));
    EXPECT_EQ(js("document.body.innerText.includes('Versão 1.4.2')"), true);

    // The help and mail links go to the system's browser and mail client, and the page stays.
    clicar("footer a[href^=https]");
    clicar("footer a[href^=mailto]");
    ASSERT_TRUE(QTest::qWaitFor([&] { return abertos.urls.size() == 2; }, 20000));
    EXPECT_EQ(abertos.urls, QList<QUrl>({QUrl("https://www.vandrelia.com.br/suporte"),
                                         QUrl("mailto:suporte@vandrelia.com.br")}));
    EXPECT_EQ(pagina->url(), endereco);
    EXPECT_EQ(avisos(), QJsonArray());
}

TEST_F(PaginaDoSistema, ImportarPlanilhasEntraNaAgenda) {
    abrir();
    // Comma and ISO dates, semicolon and Brazilian dates, a header, and dates that do not exist.
    escrever(temporarias.raiz.filePath("agenda.csv"),
             "nome,data,hora\n"
             "Ana Souza,2031-03-10,09:30\r\n"
             "João Lima;5/4/2031;8:05\n"
             "Carla Dias,31/02/2031,10:00\n"
             "Davi Rocha,04/25/2031,11:00\n");
    // Saved by a spreadsheet program in the Windows code page.
    escrever(temporarias.raiz.filePath("antiga.csv"),
             QByteArray("Concei\xe7\xe3o Alves;01/12/2031;16:45\n"));
    escrever(temporarias.raiz.filePath("dados.xlsx"), QByteArray("PK\x03\x04\x14\x00\x06", 7));
    importar({temporarias.raiz.filePath("agenda.csv"), temporarias.raiz.filePath("antiga.csv"),
              temporarias.raiz.filePath("dados.xlsx")});

    EXPECT_EQ(linhas("lista-arquivos"),
              QJsonArray({linha("agenda.csv", tamanho(temporarias.raiz.filePath("agenda.csv")),
                                "2 agendamentos importados"),
                          linha("antiga.csv", tamanho(temporarias.raiz.filePath("antiga.csv")),
                                "1 agendamento importado"),
                          linha("dados.xlsx", "7 B", "Recebido (7 B)")}));
    const QJsonArray esperada{linha("Ana Souza", "2031-03-10", "09:30"),
                              linha("João Lima", "2031-04-05", "08:05"),
                              linha("Conceição Alves", "2031-12-01", "16:45")};
    EXPECT_EQ(agenda_guardada(), esperada);
    EXPECT_EQ(js("Array.from(document.querySelectorAll('#lista-agenda tr'), "
                 "l => [l.cells[0].textContent, l.cells[1].textContent, l.cells[2].textContent])"),
              QJsonArray({linha("Ana Souza", "10/03/2031", "09:30"),
                          linha("João Lima", "05/04/2031", "08:05"),
                          linha("Conceição Alves", "01/12/2031", "16:45")}));

    // A second click while a choice is still being read is ignored, so no file is imported
    // twice nor read under another file's row.
    importar({temporarias.raiz.filePath("antiga.csv")});
    js("document.getElementById('botao-selecionar').click(), "
       "document.getElementById('botao-selecionar').click()");
    ASSERT_TRUE(QTest::qWaitFor([&] { return roteiro.filtros.size() >= 3; }, 20000));
    ASSERT_TRUE(terminou_de_ler());
    EXPECT_EQ(roteiro.filtros.size(), 3u);
    EXPECT_EQ(agenda_guardada().toArray().size(), 5);

    // Cancelling the dialog leaves the list as it was.
    importar({});
    EXPECT_EQ(linhas("lista-arquivos"),
              QJsonArray({linha("antiga.csv", tamanho(temporarias.raiz.filePath("antiga.csv")),
                                "1 agendamento importado")}));
    EXPECT_EQ(avisos(), QJsonArray());
}

TEST_F(PaginaDoSistema, FalhaNaLeituraMostraAviso) {
    abrir();
    escrever(temporarias.raiz.filePath("sumido.csv"), "Ana,2031-03-10,09:30\n");
    escrever(temporarias.raiz.filePath("bom.csv"), "Bia,2031-03-11,10:00\n");
    // The file goes away once its size has been handed to the page, before the page reads it.
    QObject::connect(
        api.get(), &Api::resposta, api.get(),
        [&](double, bool, const QVariant& valor) {
            if (valor.typeId() == QMetaType::QVariantList)
                QFile::remove(temporarias.raiz.filePath("sumido.csv"));
        },
        Qt::DirectConnection);
    importar({temporarias.raiz.filePath("sumido.csv"), temporarias.raiz.filePath("bom.csv")});

    EXPECT_EQ(linhas("lista-arquivos"),
              QJsonArray({linha("sumido.csv", "21 B", "Falhou"),
                          linha("bom.csv", "21 B", "1 agendamento importado")}));
    const QJsonArray textos = avisos().toArray();
    ASSERT_EQ(textos.size(), 1);
    EXPECT_TRUE(textos[0].toString().startsWith(
        QString::fromUtf8("Não foi possível ler sumido.csv: não foi possível abrir ")))
        << textos[0].toString().toStdString();
    EXPECT_EQ(agenda_guardada(), QJsonArray({linha("Bia", "2031-03-11", "10:00")}));
}

TEST_F(PaginaDoSistema, BackupGuardaAAgenda) {
    abrir();
    agendar("Ana Souza", "2031-03-10", "09:30");
    clicar("nav button[data-tela=backup]");

    const QString destino = temporarias.raiz.filePath("copia.json");
    roteiro.resposta_salvar = {destino};
    clicar("#botao-backup");
    ASSERT_TRUE(esperar_que("document.getElementById('avisos').children.length === 2"));
    EXPECT_EQ(avisos(), QJsonArray({"Agendamento salvo.",
                                    "Backup salvo em " + QDir::toNativeSeparators(destino)}));
    EXPECT_EQ(
        roteiro.nomes_sugeridos,
        QStringList({"backup-vandrelia-" + QDate::currentDate().toString(Qt::ISODate) + ".json"}));
    QFile salvo(destino);
    ASSERT_TRUE(salvo.open(QIODevice::ReadOnly));
    const QJsonArray agenda = QJsonDocument::fromJson(salvo.readAll())["agenda"].toArray();
    ASSERT_EQ(agenda.size(), 1);
    EXPECT_EQ(linha(agenda[0]["nome"].toString(), agenda[0]["data"].toString(),
                    agenda[0]["hora"].toString()),
              linha("Ana Souza", "2031-03-10", "09:30"));

    // Cancelled: nothing written, and no notice.
    const QStringList antes = QDir(temporarias.raiz.path()).entryList(QDir::Files);
    roteiro.resposta_salvar = {};
    clicar("#botao-backup");
    ASSERT_TRUE(QTest::qWaitFor([&] { return roteiro.nomes_sugeridos.size() == 2; }, 20000));
    QTest::qWait(500);
    EXPECT_EQ(QDir(temporarias.raiz.path()).entryList(QDir::Files), antes);
    EXPECT_EQ(js("document.getElementById('avisos').children.length"), 2);
}

TEST_F(PaginaDoSistema, HoraDoAgendamentoChamaAtencao) {
    abrir();
    // Due a minute or two ago, as the page's clock tells.
    js("(function () { const d = new Date(Date.now() - 60000), n = x => String(x).padStart(2, '0');"
       " window.hora = n(d.getHours()) + ':' + n(d.getMinutes());"
       " localStorage.setItem('vandrelia.agenda', JSON.stringify([{ id: 'a', nome: 'Ana Souza',"
       "   data: d.getFullYear() + '-' + n(d.getMonth() + 1) + '-' + n(d.getDate()),"
       "   hora: window.hora, avisado: false }])); })()");
    const QString hora = js("window.hora").toString();
    recarregar();
    ASSERT_TRUE(esperar_que("document.getElementById('avisos').children.length > 0"));
    EXPECT_EQ(avisos(),
              QJsonArray({QString::fromUtf8("Está na hora: Ana Souza às ") + hora + "."}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return roteiro.eventos.size() == 2; }, 20000));
    EXPECT_EQ(roteiro.eventos, QStringList({"atencao", "normal"}));
    // Told once: the appointment is marked as such.
    EXPECT_EQ(js("JSON.parse(localStorage.getItem('vandrelia.agenda'))[0].avisado"), true);
}

TEST_F(PaginaDoSistema, SemAPonteAAgendaFunciona) {
    abrir(false);
    EXPECT_EQ(js("typeof torvelina"), "undefined");
    EXPECT_EQ(linhas("lista-agenda"), QJsonArray({QJsonArray{"Nenhum agendamento."}}));
    agendar("Ana Souza", "2031-03-10", "09:30");
    EXPECT_EQ(linhas("lista-agenda"),
              QJsonArray({QJsonArray{"Ana Souza", "10/03/2031", "09:30", "Remover"}}));
    EXPECT_EQ(agenda_guardada(), QJsonArray({linha("Ana Souza", "2031-03-10", "09:30")}));
    EXPECT_EQ(js("document.getElementById('versoes').textContent"), "");

    // What needs the program says so instead of failing silently.
    clicar("nav button[data-tela=importar]");
    clicar("#botao-selecionar");
    ASSERT_TRUE(esperar_que("document.getElementById('avisos').children.length === 2"));
    EXPECT_EQ(avisos(), QJsonArray({"Agendamento salvo.",
                                    QString::fromUtf8("Não foi possível selecionar os arquivos: "
                                                      "disponível apenas no programa instalado")}));
}

}  // namespace
