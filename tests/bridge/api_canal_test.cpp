// The channel's side of the Api as the page's script drives it, with no web engine and no
// application object: calls and upload pieces go in through chamar and receber_parte, and what
// would cross the channel (each parte, then the resposta) is recorded in order.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QVariantMap>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "arquivos_teste.h"
#include "bridge/api.h"
#include "janela_roteirizada.h"
#include "pastas_temporarias.h"
#include "valores_qt_legiveis.h"

using namespace torvelina;
using teste::JanelaRoteirizada;

namespace {

const QString RECUSADA = "chamada recusada: só a página do sistema pode usar a ponte";

// One message the Api sent towards the page.
struct Mensagem {
    double id;
    bool parte;  // a piece of a long text result; otherwise the call's answer
    bool ok;
    QVariant valor;
};

class ApiCanal : public ::testing::Test {
  protected:
    PastasTemporarias pastas;
    JanelaRoteirizada roteiro;
    Api api{roteiro.janela()};
    std::mutex trava;
    std::condition_variable chegou;
    std::vector<Mensagem> mensagens;

    void SetUp() override {
        api.definir_guarda([](const QString& segredo) { return segredo == "s"; });
        // Direct connections: recorded on the worker thread that sends, in the order sent.
        QObject::connect(&api, &Api::parte, [this](double id, const QString& texto) {
            gravar({id, true, true, texto});
        });
        QObject::connect(&api, &Api::resposta, [this](double id, bool ok, const QVariant& v) {
            gravar({id, false, ok, v});
        });
    }

    void gravar(Mensagem m) {
        std::lock_guard t(trava);
        mensagens.push_back(std::move(m));
        chegou.notify_all();
    }

    QString caminho(const QString& nome) const { return pastas.raiz.filePath(nome); }

    // The answer to call `id`, once it has come.
    std::pair<bool, QVariant> esperar(double id) {
        std::unique_lock t(trava);
        const auto resposta = [&]() -> const Mensagem* {
            for (const Mensagem& m : mensagens)
                if (m.id == id && !m.parte) return &m;
            return nullptr;
        };
        EXPECT_TRUE(chegou.wait_for(t, std::chrono::seconds(20), [&] { return resposta(); }))
            << "sem resposta para " << id;
        const Mensagem* m = resposta();
        return m ? std::make_pair(m->ok, m->valor) : std::make_pair(false, QVariant());
    }

    std::pair<bool, QVariant> chamar(double id, const QString& operacao,
                                     const QJsonArray& argumentos = {}) {
        api.chamar("s", id, operacao, argumentos);
        return esperar(id);
    }

    std::pair<bool, QVariant> salvar(double id, const QString& nome) {
        roteiro.resposta_salvar = caminho(nome);
        return chamar(id, "salvar_arquivo", QJsonArray{nome});
    }
};

std::pair<bool, QVariant> falha(const QString& descricao) {
    return {false, QVariant(descricao)};
}

}  // namespace

TEST_F(ApiCanal, ChamadorRecusadoNaoChegaAOperacao) {
    roteiro.resposta_salvar = caminho("x.json");
    // Pieces from a caller the guard refuses are not kept either.
    api.receber_parte("outro", 1, "YWJj");
    EXPECT_EQ(api.bytes_em_espera(), 0);
    api.chamar("outro", 1, "salvar_arquivo", QJsonArray{"x.json", "YQ=="});
    EXPECT_EQ(esperar(1), falha(RECUSADA));

    // Until a guard is set, nobody is answered.
    Api sem_guarda(roteiro.janela());
    QVariant valor;
    QObject::connect(&sem_guarda, &Api::resposta,
                     [&](double, bool ok, const QVariant& v) { valor = ok ? QVariant() : v; });
    sem_guarda.chamar("s", 2, "versao", {});
    EXPECT_EQ(valor, QVariant(RECUSADA));

    EXPECT_TRUE(roteiro.nomes_sugeridos.isEmpty());
    EXPECT_EQ(teste::ler_ou_ausente(caminho("x.json")), "<ausente>");
}

TEST_F(ApiCanal, OperacaoDesconhecidaResultadoEFalha) {
    EXPECT_EQ(chamar(1, "apagar_tudo"), falha("operação desconhecida: apagar_tudo"));

    const auto [ok, versao] = chamar(2, "versao");
    EXPECT_TRUE(ok);
    EXPECT_EQ(versao.toMap(), (QVariantMap{{"app", "1.4.2"}, {"programa", "1.4.2"}}));

    teste::escrever(caminho("a.csv"), "1;2\n");
    roteiro.resposta_abrir = {caminho("a.csv")};
    EXPECT_EQ(chamar(3, "escolher_planilhas"),
              std::make_pair(
                  true, QVariant(QVariantList{QVariantMap{{"nome", "a.csv"}, {"tamanho", 4}}})));
    EXPECT_EQ(chamar(4, "ler_planilha", {0}), std::make_pair(true, QVariant("MTsyCg==")));

    EXPECT_EQ(chamar(6, "salvar_arquivo", {1, "YQ=="}), falha("o nome sugerido deve ser um texto"));
    EXPECT_EQ(chamar(7, "ler_planilha", {5}).first, false);
    // No piece for any of them: only long results are cut.
    for (const Mensagem& m : mensagens) EXPECT_FALSE(m.parte) << m.id;
}

TEST_F(ApiCanal, ResultadoLongoVemEmPartesEmOrdemAntesDaResposta) {
    QByteArray dados(Api::PEDACO * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < dados.size(); ++i) dados[i] = char(i * 7 % 251);
    teste::escrever(caminho("grande.xlsx"), dados);
    roteiro.resposta_abrir = {caminho("grande.xlsx")};
    ASSERT_TRUE(chamar(1, "escolher_planilhas").first);
    mensagens.clear();

    EXPECT_EQ(chamar(2, "ler_planilha", {0}), std::make_pair(true, QVariant(QString())));
    QString juntas;
    ASSERT_EQ(mensagens.size(), 4u);  // 1.4 M characters in three pieces, then the answer
    for (std::size_t i = 0; i < mensagens.size(); ++i) {
        EXPECT_EQ(mensagens[i].id, 2);
        EXPECT_EQ(mensagens[i].parte, i + 1 < mensagens.size());
        if (!mensagens[i].parte) continue;
        const QString texto = mensagens[i].valor.toString();
        EXPECT_LE(texto.size(), Api::PEDACO);
        juntas += texto;
    }
    EXPECT_EQ(juntas.toLatin1(), dados.toBase64());
}

TEST_F(ApiCanal, EnvioLongoEmPartesEJuntado) {
    QByteArray dados(Api::PEDACO * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < dados.size(); ++i) dados[i] = char(i * 13 % 256);
    const QString base64 = QString::fromLatin1(dados.toBase64());
    for (qsizetype i = 0; i < base64.size(); i += Api::PEDACO)
        api.receber_parte("s", 1, base64.mid(i, Api::PEDACO));
    EXPECT_GE(api.bytes_em_espera(), base64.size());

    EXPECT_EQ(salvar(1, "copia.xlsx"), std::make_pair(true, QVariant(caminho("copia.xlsx"))));
    EXPECT_EQ(roteiro.nomes_sugeridos, QStringList{"copia.xlsx"});
    EXPECT_EQ(teste::ler(caminho("copia.xlsx")), dados);
    EXPECT_EQ(api.bytes_em_espera(), 0);

    // A piece outside ASCII spoils the whole content, whatever came around it.
    api.receber_parte("s", 2, "YW");
    api.receber_parte("s", 2, "J\u00e9");
    api.receber_parte("s", 2, "jZA==");
    EXPECT_EQ(salvar(2, "ruim.bin"), falha("o conteúdo em base64 tem um caractere fora do ASCII"));
    EXPECT_EQ(teste::ler_ou_ausente(caminho("ruim.bin")), "<ausente>");
}

TEST_F(ApiCanal, PedacosSemChamadaNaoFicamGuardados) {
    // Whole: the pieces of one call, then the call.
    api.receber_parte("s", 1, "YWJj");
    api.receber_parte("s", 1, "ZA==");
    EXPECT_EQ(salvar(1, "um.bin"), std::make_pair(true, QVariant(caminho("um.bin"))));
    EXPECT_EQ(teste::ler_ou_ausente(caminho("um.bin")), "abcd");
    EXPECT_EQ(api.bytes_em_espera(), 0);

    // Pieces whose call never came are dropped by the next content or the next call.
    api.receber_parte("s", 2, QString(100000, 'A'));
    EXPECT_GE(api.bytes_em_espera(), 100000);
    api.receber_parte("s", 3, "eHl6");
    EXPECT_LT(api.bytes_em_espera(), 100000);
    EXPECT_EQ(salvar(3, "tres.bin").first, true);
    EXPECT_EQ(teste::ler_ou_ausente(caminho("tres.bin")), "xyz");
    api.receber_parte("s", 4, QString(100000, 'A'));
    api.chamar("s", 5, "escolher_planilhas", {});
    EXPECT_EQ(api.bytes_em_espera(), 0);
    EXPECT_TRUE(esperar(5).first);

    // The document went: the pieces are freed, and a call arriving late fails before any
    // dialog, also when more of its pieces came after.
    roteiro.nomes_sugeridos.clear();
    api.receber_parte("s", 6, QString(100000, 'A'));
    api.descartar_partes();
    EXPECT_EQ(api.bytes_em_espera(), 0);
    api.receber_parte("s", 6, "YWJj");
    EXPECT_EQ(api.bytes_em_espera(), 0);
    EXPECT_EQ(salvar(6, "seis.bin"), falha("o envio do conteúdo foi interrompido; tente de novo"));
    EXPECT_TRUE(roteiro.nomes_sugeridos.isEmpty());
    EXPECT_EQ(teste::ler_ou_ausente(caminho("seis.bin")), "<ausente>");
    api.descartar_partes();  // nothing pending: nothing happens
    api.receber_parte("s", 7, "YQ==");
    EXPECT_EQ(salvar(7, "sete.bin").first, true);
    EXPECT_EQ(teste::ler_ou_ausente(caminho("sete.bin")), "a");
}

// A page that fires several saves at once gets one save dialog after the other, in the order of
// its calls, never two at a time.
TEST_F(ApiCanal, UmDialogoDeCadaVezNaOrdemDasChamadas) {
    JanelaRoteirizada lenta;
    Janela janela = lenta.janela();
    std::mutex m;
    int abertos = 0, maximo = 0;
    QStringList ordem;
    janela.dialogo_salvar = [&](const QString& nome) {
        {
            std::lock_guard t(m);
            maximo = std::max(maximo, ++abertos);
            ordem << nome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard t(m);
        --abertos;
        return QString();
    };
    Api fila(janela);
    fila.definir_guarda([](const QString&) { return true; });
    std::atomic<int> respostas = 0;
    QObject::connect(&fila, &Api::resposta, [&](double, bool, const QVariant&) { ++respostas; });
    for (int i = 0; i < 6; ++i)
        fila.chamar("s", i, "salvar_arquivo", QJsonArray{QString("copia%1.json").arg(i), "YQ=="});
    for (int i = 0; i < 200 && respostas < 6; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(respostas, 6);
    EXPECT_EQ(maximo, 1);
    EXPECT_EQ(ordem, QStringList({"copia0.json", "copia1.json", "copia2.json", "copia3.json",
                                  "copia4.json", "copia5.json"}));
}

// A bridge with small limits (3 MiB per file, 8 MiB held altogether) whose save dialog waits until
// `soltar`, and the answers its calls got.
struct ApiLimitada {
    JanelaRoteirizada lenta;
    std::atomic<bool> soltar = false;
    std::atomic<int> dialogos = 0;
    std::unique_ptr<Api> api;
    std::mutex tm;
    std::map<double, std::pair<bool, QString>> respostas;

    ApiLimitada() {
        Janela janela = lenta.janela();
        janela.dialogo_salvar = [this](const QString&) {
            ++dialogos;
            while (!soltar) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return QString();
        };
        api = std::make_unique<Api>(janela, nullptr, LimitesPonte{3 << 20, 8 << 20});
        api->definir_guarda([](const QString&) { return true; });
        QObject::connect(api.get(), &Api::resposta, [this](double id, bool ok, const QVariant& v) {
            std::lock_guard t(tm);
            respostas[id] = {ok, v.toString()};
        });
    }

    // The page sends a content of `caracteres` base64 characters for call `id`, piece by piece.
    void partes(double id, qsizetype caracteres) {
        const QString conteudo(caracteres, 'A');
        for (qsizetype i = 0; i < conteudo.size(); i += Api::PEDACO)
            api->receber_parte("s", id, conteudo.mid(i, Api::PEDACO));
    }
    // Then its call to save what it sent.
    void salvar(double id) { api->chamar("s", id, "salvar_arquivo", QJsonArray{"copia.json"}); }
    void enviar(double id, qsizetype caracteres) {
        partes(id, caracteres);
        salvar(id);
    }

    // The answer to call `id`, waited for up to 5 s.
    std::pair<bool, QString> resposta(double id) {
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard t(tm);
                if (respostas.count(id)) return respostas[id];
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {true, "sem resposta"};
    }
};

// A content above the limit fails before any dialog; what the unfinished saves hold has a
// ceiling, so further saves fail at once instead of piling up in memory.
TEST_F(ApiCanal, ConteudoGrandeDemaisENoTetoFalhamAntesDoDialogo) {
    ApiLimitada l;
    Api& limitada = *l.api;
    // 5 MiB of base64 is 3.75 MiB of file: too large, at once.
    l.enviar(1, 5 << 20);
    // Three of 3 MiB of base64 each fit under the ceiling only two at a time.
    l.enviar(2, 3 << 20);
    l.enviar(3, 3 << 20);
    l.enviar(4, 3 << 20);
    EXPECT_EQ(l.resposta(1), std::make_pair(false, QString("o arquivo é grande demais para ser "
                                                           "salvo pelo programa (mais de 4 MB; o "
                                                           "limite é 3 MB)")));
    EXPECT_EQ(l.resposta(4),
              std::make_pair(false, QString("há arquivos demais esperando para serem salvos (7 MB);"
                                            " espere os outros terminarem e tente de novo")));
    // The two contents waiting, and their names.
    EXPECT_EQ(limitada.conteudo_em_espera(), (6 << 20) + 2 * QString("copia.json").size());
    l.soltar = true;
    EXPECT_EQ(l.resposta(2), std::make_pair(true, QString("")));
    EXPECT_EQ(l.resposta(3), std::make_pair(true, QString("")));
    EXPECT_EQ(limitada.conteudo_em_espera(), 0);
    EXPECT_EQ(l.dialogos, 2);
}

// A content dropped because the ceiling had no room for it fails on the ceiling, even when the
// saves that filled it have ended before its call came: nothing of it was kept to be saved.
TEST_F(ApiCanal, ConteudoDescartadoPeloTetoFalhaMesmoComLugarDepois) {
    ApiLimitada l;
    Api& limitada = *l.api;
    l.partes(1, 3 << 20);
    l.salvar(1);
    l.partes(2, 3 << 20);
    l.salvar(2);
    l.partes(3, 3 << 20);  // no room: dropped
    l.soltar = true;
    EXPECT_EQ(l.resposta(1), std::make_pair(true, QString("")));
    EXPECT_EQ(l.resposta(2), std::make_pair(true, QString("")));
    ASSERT_EQ(limitada.conteudo_em_espera(), 0);
    l.salvar(3);
    EXPECT_EQ(l.resposta(3).first, false);
    EXPECT_TRUE(l.resposta(3).second.startsWith("há arquivos demais esperando para serem salvos"))
        << l.resposta(3).second.toStdString();
    EXPECT_EQ(l.dialogos, 2);
}

// Whatever a call brings counts towards the ceiling until it ends, its suggested name too: a page
// cannot pile up saves that wait for their dialog with huge names instead of huge contents.
TEST_F(ApiCanal, NomesEnormesContamNoTetoComoOConteudo) {
    ApiLimitada l;
    Api& limitada = *l.api;
    for (double id : {1, 2, 3})
        limitada.chamar("s", id, "salvar_arquivo", QJsonArray{QString(3 << 20, 'n'), "YQ=="});
    EXPECT_FALSE(l.resposta(3).first);
    EXPECT_TRUE(l.resposta(3).second.startsWith("há arquivos demais esperando para serem salvos"))
        << l.resposta(3).second.toStdString();
    EXPECT_EQ(limitada.conteudo_em_espera(), 2 * ((3 << 20) + 4));
    l.soltar = true;
    EXPECT_EQ(l.resposta(1), std::make_pair(true, QString("")));
    EXPECT_EQ(l.resposta(2), std::make_pair(true, QString("")));
    EXPECT_EQ(limitada.conteudo_em_espera(), 0);
}
