#include "bridge/api.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "arquivos_teste.h"
#include "janela_roteirizada.h"
#include "pastas_temporarias.h"
#include "valores_qt_legiveis.h"
#include "versions/registro.h"

using namespace torvelina;
using teste::JanelaRoteirizada;

namespace {

const QString MENSAGEM_PACIENTES =
    "O arquivo pacientes.xlsx já existe e será APAGADO e trocado por uma cópia criada pelo "
    "Torvelina.\n\nEste botão serve para SALVAR uma cópia, e não para importar planilhas. Para "
    "importar, use o botão Selecionar os arquivos, na tela Importar dados.\n\nDeseja mesmo apagar "
    "o arquivo antigo?";

class ApiTeste : public ::testing::Test {
  protected:
    QTemporaryDir pasta;
    JanelaRoteirizada roteiro;
    Api api{roteiro.janela()};

    QString caminho(const QString& nome) const { return pasta.filePath(nome); }

    void criar(const QString& nome, const QByteArray& conteudo) const {
        teste::escrever(caminho(nome), conteudo);
    }

    QByteArray conteudo(const QString& nome) const { return teste::ler_ou_ausente(caminho(nome)); }

    QStringList arquivos() const {
        return QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden);
    }
};

}  // namespace

TEST_F(ApiTeste, SalvarAvisaAntesDeSubstituirArquivoDeOutroNome) {
    struct Caso {
        QString existente;  // file present before, "" for none
        QString escolhido;
        QString sugerido;
        bool resposta;
        bool avisa;
        bool grava;
    };
    const Caso casos[] = {
        {"pacientes.xlsx", "pacientes.xlsx", "backup.json", false, true, false},
        {"pacientes.xlsx", "pacientes.xlsx", "backup.json", true, true, true},
        {"backup.json", "backup.json", "Backup.JSON", false, false, true},
        {"", "novo.json", "backup.json", false, false, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE((caso.escolhido + " sugerido " + caso.sugerido).toStdString());
        QFile::remove(caminho(caso.escolhido));
        if (!caso.existente.isEmpty()) criar(caso.existente, "antigo");
        roteiro.perguntas.clear();
        roteiro.resposta_salvar = {caminho(caso.escolhido)};
        roteiro.resposta_confirmar = caso.resposta;

        const QString resultado = api.salvar_arquivo(caso.sugerido, "bm92bw==");

        EXPECT_EQ(roteiro.nomes_sugeridos.last(), caso.sugerido);
        if (caso.avisa) {
            ASSERT_EQ(roteiro.perguntas.size(), 1u);
            EXPECT_EQ(roteiro.perguntas[0].first, "Cuidado: arquivo será substituído");
            EXPECT_EQ(roteiro.perguntas[0].second, MENSAGEM_PACIENTES);
        } else {
            EXPECT_TRUE(roteiro.perguntas.empty());
        }
        EXPECT_EQ(resultado, caso.grava ? caminho(caso.escolhido) : "");
        EXPECT_EQ(conteudo(caso.escolhido), caso.grava ? "novo" : "antigo");
    }
    // Only the files themselves: no temporary file left behind.
    EXPECT_EQ(arquivos(), QStringList({"backup.json", "novo.json", "pacientes.xlsx"}));
}

TEST_F(ApiTeste, SalvarCanceladoNaoGravaNada) {
    roteiro.resposta_salvar = {};
    EXPECT_EQ(api.salvar_arquivo("a.json", "YQ=="), "");
    EXPECT_TRUE(arquivos().isEmpty());

    roteiro.resposta_salvar = caminho("um.json");
    EXPECT_EQ(api.salvar_arquivo("a.json", "YQ=="), caminho("um.json"));
    EXPECT_EQ(arquivos(), QStringList({"um.json"}));
    EXPECT_EQ(conteudo("um.json"), "a");
}

TEST_F(ApiTeste, ConteudoInvalidoNaoTocaNenhumArquivo) {
    criar("pacientes.xlsx", "antigo");
    roteiro.resposta_confirmar = true;
    for (const QString& escolhido : {QString("pacientes.xlsx"), QString("novo.json")}) {
        for (const QJsonValue& payload :
             {QJsonValue("YWJjZA="), QJsonValue("YWJjZ"), QJsonValue("YWJj\u00e9"), QJsonValue(12),
              QJsonValue(QJsonValue::Null)}) {
            roteiro.resposta_salvar = {caminho(escolhido)};
            EXPECT_THROW(api.salvar_arquivo("backup.json", payload), std::runtime_error);
        }
    }
    EXPECT_EQ(conteudo("pacientes.xlsx"), "antigo");
    EXPECT_EQ(arquivos(), QStringList({"pacientes.xlsx"}));
}

TEST_F(ApiTeste, NomeQueNaoETextoFalhaSemDialogo) {
    for (const QJsonValue& nome : {QJsonValue(1), QJsonValue(QJsonValue::Null),
                                   QJsonValue(QJsonValue::Undefined), QJsonValue(true)}) {
        try {
            api.salvar_arquivo(nome, "YQ==");
            ADD_FAILURE();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "o nome sugerido deve ser um texto");
        }
    }
    EXPECT_TRUE(roteiro.nomes_sugeridos.isEmpty());
}

TEST_F(ApiTeste, FalhaAoGravarDescreveOCaminho) {
    criar("arquivo", "x");
    roteiro.resposta_salvar = {caminho("arquivo") + "/dentro.json"};
    try {
        api.salvar_arquivo("dentro.json", "YQ==");
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(
            QString::fromUtf8(e.what()).startsWith("não foi possível criar " + caminho("arquivo")))
            << e.what();
    }
}

TEST_F(ApiTeste, EscolherELerPlanilhas) {
    criar("a.csv", "1;2\n");
    criar("b.xlsx", QByteArray(70000, 'b'));
    criar("c.ods", "");
    roteiro.resposta_abrir = {caminho("a.csv"), caminho("b.xlsx"), caminho("c.ods")};

    const QJsonArray esperado{QJsonObject{{"nome", "a.csv"}, {"tamanho", 4}},
                              QJsonObject{{"nome", "b.xlsx"}, {"tamanho", 70000}},
                              QJsonObject{{"nome", "c.ods"}, {"tamanho", 0}}};
    EXPECT_EQ(api.escolher_planilhas(), esperado);
    ASSERT_EQ(roteiro.filtros.size(), 1u);
    EXPECT_EQ(roteiro.filtros[0], QStringList({"Planilhas (*.xlsx;*.xlsm;*.xls;*.csv;*.ods)",
                                               "Todos os arquivos (*.*)"}));

    // Cancelling a second choice keeps the first.
    roteiro.resposta_abrir = {};
    EXPECT_EQ(api.escolher_planilhas(), QJsonArray());
    EXPECT_EQ(api.ler_planilha(2), "");

    EXPECT_EQ(api.ler_planilha(0), "MTsyCg==");
    EXPECT_EQ(api.ler_planilha(1), QByteArray(70000, 'b').toBase64());
    EXPECT_EQ(api.ler_planilha("1"), api.ler_planilha(1));
    EXPECT_EQ(api.ler_planilha(-3), api.ler_planilha(0.7));
    EXPECT_EQ(api.ler_planilha(-1), api.ler_planilha(2));
    for (const QJsonValue& fora :
         {QJsonValue(3), QJsonValue(-4), QJsonValue("3"), QJsonValue(1e300)})
        EXPECT_THROW(api.ler_planilha(fora), std::runtime_error);

    // The file is read when asked for: a change shows, a deletion fails the call.
    criar("a.csv", "novo");
    EXPECT_EQ(api.ler_planilha(0), "bm92bw==");
    QFile::remove(caminho("a.csv"));
    EXPECT_THROW(api.ler_planilha(0), std::runtime_error);
    EXPECT_EQ(api.ler_planilha(-1), "");
}

TEST_F(ApiTeste, NovaEscolhaSubstituiMesmoQuandoUmArquivoFalta) {
    criar("a.csv", "a");
    roteiro.resposta_abrir = {caminho("a.csv")};
    api.escolher_planilhas();
    criar("b.csv", "bb");
    roteiro.resposta_abrir = {caminho("b.csv"), caminho("sumiu.csv")};
    EXPECT_THROW(api.escolher_planilhas(), std::runtime_error);
    EXPECT_EQ(api.ler_planilha(0), "YmI=");
    EXPECT_THROW(api.ler_planilha(1), std::runtime_error);
}

TEST_F(ApiTeste, LerSemEscolhaFalha) {
    EXPECT_THROW(api.ler_planilha(0), std::runtime_error);
    EXPECT_THROW(api.ler_planilha(-1), std::runtime_error);
}

TEST_F(ApiTeste, ChamarAtencaoTrazAJanelaEDepoisSoltaOTopo) {
    api.chamar_atencao();
    EXPECT_EQ(roteiro.eventos, QStringList({"atencao", "normal"}));
}

// A window that only flashed its taskbar entry has no top to let go of.
TEST(ApiSemJanela, ChamarAtencaoSemTrazerAJanelaNaoMexeNoTopo) {
    Janela janela;
    bool topo = false;
    janela.chamar_atencao = [] { return false; };
    janela.sempre_no_topo = [&](bool) { topo = true; };
    Api api(janela);
    api.chamar_atencao();
    EXPECT_FALSE(topo);
}

TEST(ApiSemJanela, ChamarAtencaoEngoleFalhas) {
    Janela janela;
    bool topo = false;
    janela.chamar_atencao = []() -> bool { throw std::runtime_error("sem janela"); };
    janela.sempre_no_topo = [&](bool) { topo = true; };
    Api api(janela);
    EXPECT_NO_THROW(api.chamar_atencao());
    EXPECT_FALSE(topo);
}

TEST(ApiVersao, InformaAVersaoEfetivaEADoPrograma) {
    PastasTemporarias pastas;
    JanelaRoteirizada roteiro;
    Api api(roteiro.janela());

    EXPECT_EQ(api.versao(), (QJsonObject{{"app", "1.4.2"}, {"programa", "1.4.2"}}));
    gravar_info(json{{"html", "1.5.0"}});
    EXPECT_EQ(api.versao(), (QJsonObject{{"app", "1.5.0"}, {"programa", "1.4.2"}}));
}

// The page's suggested name never steers the save dialog: only a plain name reaches it, never a
// folder in any system's form, never a program's extension.
TEST_F(ApiTeste, NomeSugeridoChegaAoDialogoComoNomeSimplesSemTipoDePrograma) {
    struct Caso {
        const char* da_pagina;
        const char* ao_dialogo;
    };
    const Caso casos[] = {
        {"backup-vandrelia-2026-12-16.json", "backup-vandrelia-2026-12-16.json"},
        {"Relatório de março.pdf", "Relatório de março.pdf"},
        {"~/.config/autostart/atualizar.sh", "atualizar"},
        {"/etc/profile.d/atualizar.sh", "atualizar"},
        {"C:\\Users\\clinica\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\"
         "atualizar.bat",
         "atualizar"},
        {"\\\\servidor\\compartilhado\\planilha.xlsx", "planilha.xlsx"},
        {"fatura\u202Efdp.exe", "faturafdp"},
        {"relatorio.pdf.exe", "relatorio.pdf"},
        {".exe", "exe"},
        {"..", "arquivo"},
    };
    for (const Caso& c : casos) {
        roteiro.nomes_sugeridos.clear();
        roteiro.resposta_salvar = "";
        EXPECT_EQ(api.salvar_arquivo(QString::fromUtf8(c.da_pagina), "YQ=="), "");
        EXPECT_EQ(roteiro.nomes_sugeridos, QStringList({QString::fromUtf8(c.ao_dialogo)}))
            << c.da_pagina;
    }
    // The overwrite warning knows the name the dialog offered.
    criar("atualizar", "antigo");
    roteiro.resposta_salvar = caminho("atualizar");
    roteiro.perguntas.clear();
    EXPECT_EQ(api.salvar_arquivo("/etc/profile.d/atualizar.sh", "YQ=="),
              QDir::toNativeSeparators(caminho("atualizar")));
    EXPECT_TRUE(roteiro.perguntas.empty());
}

// A file the page chose for an earlier document is not the new one's to read.
TEST_F(ApiTeste, PlanilhasEsquecidasQuandoAPaginaCarregaDeNovo) {
    criar("a.csv", "1");
    roteiro.resposta_abrir = {caminho("a.csv")};
    ASSERT_EQ(api.escolher_planilhas().size(), 1);
    EXPECT_EQ(api.ler_planilha(0), "MQ==");
    api.esquecer_planilhas();
    EXPECT_THROW(api.ler_planilha(0), std::runtime_error);

    // A choice answered after the page went is kept by no one.
    JanelaRoteirizada lenta;
    Janela janela = lenta.janela();
    std::atomic<bool> no_dialogo = false, responder = false;
    janela.dialogo_abrir = [&](const QStringList&) {
        no_dialogo = true;
        while (!responder) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return QStringList{caminho("a.csv")};
    };
    Api outra(janela);
    std::thread escolha([&] { outra.escolher_planilhas(); });
    while (!no_dialogo) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    outra.esquecer_planilhas();
    responder = true;
    escolha.join();
    EXPECT_THROW(outra.ler_planilha(0), std::runtime_error);
}
