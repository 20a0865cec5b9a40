#include "update/rede.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <limits>
#include <thread>

#include "arquivos_teste.h"
#include "core/encerramento.h"
#include "disco_pequeno.h"
#include "servidor/servidor_https.h"

using namespace torvelina;
using namespace torvelina::teste;
using namespace std::chrono_literals;

namespace {

// The description of what `f` raises, or "<nada>".
std::string falha_de(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<nada>";
}

// Waits (at most 10 s) until `condicao` holds.
bool aguardar(const std::function<bool()>& condicao) {
    for (int i = 0; i < 1000 && !condicao(); ++i) std::this_thread::sleep_for(10ms);
    return condicao();
}

QByteArray codificar(const QString& s, QStringConverter::Encoding c, bool marca) {
    QStringEncoder e(c, marca ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return e.encode(s);
}

}  // namespace

// ---- Manifest ----

TEST(Manifesto, EnviaOsCabecalhosEUmaQueryQueMudaACadaSegundo) {
    ServidorHttps s;
    s.rota("/versao.json", Resposta::texto(R"({"versao": "v1.5.0", "html": "https://x/p.html"})"));
    s.rota("/antigo.json", Resposta::redirecionar(s.url("/versao.json")));

    const qint64 antes = QDateTime::currentSecsSinceEpoch();
    const json primeiro = buscar_ultima_versao(s.endereco("/versao.json"), 5s);
    EXPECT_EQ(primeiro, json::parse(R"({"versao": "v1.5.0", "html": "https://x/p.html"})"));
    const qint64 depois = QDateTime::currentSecsSinceEpoch();

    // The next whole second, then through a redirect.
    std::this_thread::sleep_for(
        1010ms - std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch() % 1000));
    EXPECT_EQ(buscar_ultima_versao(s.endereco("/antigo.json"), 5s), primeiro);

    const auto pedidos = s.pedidos();
    ASSERT_EQ(pedidos.size(), 3u);
    for (const Pedido& p : pedidos) {
        EXPECT_EQ(p.metodo, "GET");
        EXPECT_EQ(p.cabecalhos.value("accept"), "application/vnd.github+json");
        EXPECT_EQ(p.cabecalhos.value("user-agent"), "Torvelina-Atualizador");
    }
    EXPECT_EQ(pedidos[0].caminho(), "/versao.json");
    ASSERT_TRUE(pedidos[0].query().startsWith("t="));
    const qint64 t1 = pedidos[0].query().mid(2).toLongLong();
    EXPECT_GE(t1, antes);
    EXPECT_LE(t1, depois);
    EXPECT_EQ(pedidos[1].caminho(), "/antigo.json");
    EXPECT_EQ(pedidos[2].caminho(), "/versao.json");
    EXPECT_GT(pedidos[1].query().mid(2).toLongLong(), t1);
}

TEST(Manifesto, DevolveQualquerValorJsonEmQualquerCodificacao) {
    ServidorHttps s;
    const QString array = QString::fromUtf8(R"([1, "configuração", {"𝟙": null}])");
    s.rota("/array.json", Resposta::texto(array.toUtf8()));
    s.rota("/utf16.json", Resposta::texto(codificar(array, QStringConverter::Utf16LE, false)));
    s.rota("/utf32.json", Resposta::texto(codificar(array, QStringConverter::Utf32BE, true)));
    for (const char* caminho : {"/array.json", "/utf16.json", "/utf32.json"}) {
        SCOPED_TRACE(caminho);
        EXPECT_EQ(buscar_ultima_versao(s.endereco(caminho), 5s), json::parse(array.toStdString()));
    }
}

TEST(Manifesto, FalhasTrazemUmaDescricao) {
    ServidorHttps s;
    s.rota("/html", Resposta::texto("<html>erro</html>"));
    s.rota("/vazio", Resposta::texto(""));
    s.rota("/erro", Resposta::texto(R"({"versao": "9"})", 500));
    Resposta parado = Resposta::texto(R"({"versao": "9.0.0", "html": "https://x"})");
    parado.parar_apos = 10;
    s.rota("/parado", parado);
    Resposta mudo;
    mudo.mudo = true;
    s.rota("/mudo", mudo);
    s.rota("/enorme", Resposta::gerada(qint64(1) << 30));
    s.rota("/para-http", Resposta::redirecionar(QUrl("http://127.0.0.1:1/versao.json")));
    ServidorHttps outro_nome(Certificado::OutroNome), vencido(Certificado::Vencido);
    outro_nome.rota("/versao.json", Resposta::texto(R"({"versao": "9"})"));
    vencido.rota("/versao.json", Resposta::texto(R"({"versao": "9"})"));
    // Takes the connection but never answers the secure handshake.
    ServidorHttps sem_tls(Certificado::Nenhum);
    const QString handshake_parado =
        "https://127.0.0.1:" + QString::number(sem_tls.porta()) + "/versao.json";

    const struct {
        QString url;
        const char* descricao;
    } casos[] = {
        {s.endereco("/html"), "não é JSON válido"},
        {s.endereco("/vazio"), "não é JSON válido"},
        {s.endereco("/nao-existe"), "o servidor respondeu 404 Not Found (https://"},
        {s.endereco("/erro"), "500"},
        {s.endereco("/parado"), "tempo esgotado"},
        {s.endereco("/mudo"), "tempo esgotado"},
        {s.endereco("/enorme"), "limite de 1 MiB"},
        {s.endereco("/para-http"), "não é https"},
        {outro_nome.endereco("/versao.json"),
         "o certificado de segurança do servidor é de outro nome, não de 127.0.0.1 (https://"},
        {vencido.endereco("/versao.json"),
         "o certificado de segurança de 127.0.0.1 venceu em 01/02/2020 (a data deste computador "
         "é "},
        {"https://127.0.0.1:9/versao.json", "): o servidor 127.0.0.1 recusou a conexão"},
        {handshake_parado, "tempo esgotado"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_NE(falha_de([&] { buscar_ultima_versao(c.url, 500ms); }).find(c.descricao),
                  std::string::npos)
            << falha_de([&] { buscar_ultima_versao(c.url, 500ms); });
    }
    EXPECT_TRUE(outro_nome.pedidos().empty())
        << "nothing is sent to a host with a wrong certificate";
    EXPECT_LT(s.bytes_enviados(), qint64(64) << 20)
        << "an oversized manifest is not read to its end";
}

TEST(Manifesto, CodificacaoPelaMarcaOuPelosZerosDoInicio) {
    const QString texto = QString::fromUtf8(R"({"ç": "😀"})");
    using C = QStringConverter::Encoding;
    for (C c : {C::Utf8, C::Utf16LE, C::Utf16BE, C::Utf32LE, C::Utf32BE}) {
        for (bool marca : {false, true}) {
            SCOPED_TRACE(::testing::Message() << int(c) << " marca " << marca);
            EXPECT_EQ(texto_json_utf8(codificar(texto, c, marca)), texto.toStdString());
        }
    }
    // Short texts: two bytes of UTF-16, one digit.
    EXPECT_EQ(texto_json_utf8(QByteArray("7\0", 2)), "7");
    EXPECT_EQ(texto_json_utf8(QByteArray("\0"
                                         "7",
                                         2)),
              "7");
    EXPECT_EQ(texto_json_utf8("7"), "7");
    EXPECT_EQ(texto_json_utf8(""), "");
    // Invalid units are refused: beyond Unicode's range, a lone surrogate, half a unit.
    for (const QByteArray& invalido : {QByteArray("\0\0\0[\x7F\xFF\xFF\xFF\0\0\0]", 12),
                                       QByteArray("[\0\0\xD8]\0", 6), QByteArray("[\0]\0\0", 5)})
        EXPECT_THROW(texto_json_utf8(invalido), std::runtime_error)
            << invalido.toHex().toStdString();
}

// ---- Downloads ----

class Download : public ::testing::Test {
  protected:
    QTemporaryDir pasta;
    QString destino = pasta.filePath("pagina.html");
    QString parcial = destino + ".parcial";
    ServidorHttps s;

    void SetUp() override { escrever(destino, "versão antiga"); }
    void TearDown() override { reiniciar_encerramento(); }
};

TEST_F(Download, ArquivoCompletoSubstituiODestino) {
    const qint64 tamanho = 5 * 1024 * 1024 + 17;
    s.rota("/grande.bin", Resposta::gerada(tamanho));
    s.rota("/movido.bin", Resposta::redirecionar(s.url("/grande.bin"), 301));
    s.rota("/vazio.bin", Resposta::texto(""));

    baixar(s.endereco("/movido.bin"), destino, 5s);
    EXPECT_EQ(ler_ou_ausente(destino), corpo_gerado(0, tamanho));
    EXPECT_FALSE(QFile::exists(parcial));
    const auto pedidos = s.pedidos();
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[1].alvo, "/grande.bin") << "no query is added to a download";
    EXPECT_EQ(pedidos[1].cabecalhos.value("user-agent"), "Torvelina-Atualizador");
    EXPECT_EQ(pedidos[1].cabecalhos.value("accept"), "application/vnd.github+json");

    baixar(s.endereco("/vazio.bin"), destino, 5s);
    EXPECT_EQ(ler_ou_ausente(destino), "");
    EXPECT_FALSE(QFile::exists(parcial));
}

TEST_F(Download, ParadoNoMeioEsgotaOTempoEDeixaSoOParcial) {
    Resposta r = Resposta::gerada(1024 * 1024);
    r.parar_apos = 300 * 1000;
    s.rota("/parado.bin", r);
    escrever(parcial, "sobra de uma tentativa anterior, maior que nada");

    std::string falha;
    std::thread fio(
        [&] { falha = falha_de([&] { baixar(s.endereco("/parado.bin"), destino, 1500ms); }); });
    // While the body is stalled, the target still holds the old file.
    EXPECT_TRUE(aguardar([&] { return QFile(parcial).size() == 300 * 1000; }));
    EXPECT_EQ(ler_ou_ausente(destino), "versão antiga");
    fio.join();

    EXPECT_NE(falha.find("tempo esgotado"), std::string::npos) << falha;
    EXPECT_EQ(ler_ou_ausente(destino), "versão antiga");
    EXPECT_EQ(ler_ou_ausente(parcial), corpo_gerado(0, 300 * 1000));
}

TEST_F(Download, FalhasDeixamODestinoComoEstava) {
    ServidorHttps http(Certificado::Nenhum);
    http.rota("/arquivo.bin", Resposta::texto("conteúdo por http"));
    Resposta cortada = Resposta::gerada(1024 * 1024);
    cortada.cortar_apos = 100 * 1000;
    s.rota("/cortado.bin", cortada);
    s.rota("/para-http.bin", Resposta::redirecionar(http.url("/arquivo.bin")));
    s.rota("/erro.bin", Resposta::texto("página de erro", 500));

    const struct {
        QString url;
        const char* descricao;
    } casos[] = {
        {http.endereco("/arquivo.bin"), "só endereços https"},
        {"ftp://127.0.0.1/arquivo.bin", "só endereços https"},
        {"arquivo.bin", "só endereços https"},
        {s.endereco("/para-http.bin"), "não é https"},
        {s.endereco("/cortado.bin"), "fechou a conexão antes do fim"},
        {s.endereco("/nao-existe.bin"), "404"},
        {s.endereco("/erro.bin"), "500"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.url.toStdString());
        const std::string falha = falha_de([&] { baixar(c.url, destino, 5s); });
        EXPECT_NE(falha.find(c.descricao), std::string::npos) << falha;
        EXPECT_EQ(ler_ou_ausente(destino), "versão antiga");
        EXPECT_NE(ler_ou_ausente(parcial), "página de erro")
            << "an error page is not taken for the file";
    }
    EXPECT_TRUE(http.pedidos().empty()) << "nothing is ever asked over plain http";
}

// The download's file lies on a disk that is full (a link to a file on a small file system),
// while the folder's own disk has room: the write fails, the reason is said in words a user can
// act on and without the file's path, and the file goes.
TEST_F(Download, DiscoCheioAoGravarDizOMotivoEApagaOParcial) {
    DiscoPequeno disco(1);
    if (!disco.montado()) GTEST_SKIP() << "montar um disco de teste exige root";
    disco.encher_ate_sobrar(0);
    ASSERT_TRUE(QFile::link(disco.caminho("pagina.html.parcial"), parcial));
    s.rota("/grande.bin", Resposta::gerada(5 * 1024 * 1024));

    EXPECT_EQ(falha_de([&] { baixar(s.endereco("/grande.bin"), destino, 5s); }),
              "não foi possível gravar a atualização no disco: disco cheio");
    EXPECT_FALSE(QFileInfo(parcial).isSymLink());
    EXPECT_EQ(ler_ou_ausente(destino), "versão antiga");
}

// A server announcing the largest size there is (2^63 - 1 bytes): refused before a byte is
// written, with the figure it would take, and no arithmetic overflows on the way.
TEST_F(Download, TamanhoAnunciadoNoLimiteEGrandeDemais) {
    s.rota("/enorme.bin", Resposta::gerada(std::numeric_limits<qint64>::max()));
    EXPECT_EQ(falha_de([&] { baixar(s.endereco("/enorme.bin"), destino, 5s); }),
              "não há espaço livre suficiente no disco para baixar a atualização (são necessários "
              "8796093022408 MB)");
    EXPECT_FALSE(QFile::exists(parcial));
    EXPECT_EQ(ler_ou_ausente(destino), "versão antiga");
}

TEST_F(Download, FecharOProgramaInterrompeNaHora) {
    Resposta r = Resposta::gerada(1024 * 1024);
    r.parar_apos = 1000;
    s.rota("/parado.bin", r);
    Resposta mudo;
    mudo.mudo = true;
    s.rota("/mudo.json", mudo);

    const std::function<void()> esperas[] = {
        [&] { baixar(s.endereco("/parado.bin"), destino); },  // the real 120 s timeout
        [&] { buscar_ultima_versao(s.endereco("/mudo.json")); },
    };
    for (const auto& esperar_rede : esperas) {
        bool encerrou = false;
        std::thread fio([&] {
            try {
                esperar_rede();
            } catch (const Encerrado&) {
                encerrou = true;
            } catch (...) {
            }
        });
        const size_t pedidos_antes = s.pedidos().size();
        ASSERT_TRUE(aguardar([&] { return s.pedidos().size() > pedidos_antes; }));
        std::this_thread::sleep_for(200ms);

        const auto inicio = std::chrono::steady_clock::now();
        pedir_encerramento();
        fio.join();
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, 1s);
        EXPECT_TRUE(encerrou);
        EXPECT_EQ(ler_ou_ausente(destino), "versão antiga");
        reiniciar_encerramento();
    }

    pedir_encerramento();  // already closing: nothing is asked at all
    const size_t pedidos_antes = s.pedidos().size();
    EXPECT_THROW(baixar(s.endereco("/parado.bin"), destino), Encerrado);
    EXPECT_EQ(s.pedidos().size(), pedidos_antes);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    confiar_na_autoridade();
    return RUN_ALL_TESTS();
}
