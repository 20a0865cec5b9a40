// The page a page-only update replaced, kept to go back to: kept, checked, gone back to, and
// brought back into agreement with the installed page and the version record whatever cut the
// program off, with real files.
#include "update/pagina_anterior.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "arquivos_teste.h"
#include "core/identidade.h"
#include "core/pastas.h"
#include "pastas_temporarias.h"
#include "update/substituir.h"
#include "valores_qt_legiveis.h"
#include "versions/registro.h"

namespace torvelina {
namespace {

using teste::escrever;
using teste::ler;

const QByteArray ANTIGA = "<p>Versão 1.4.2</p>";
const QByteArray NOVA = "<p>Versão 1.5.0</p>";

class PaginaAnteriorTeste : public testing::Test {
  public:
    PastasTemporarias temporarias;
    QString novo;

    void SetUp() override {
        QDir().mkpath(pastas().PASTA_APP);
        escrever(caminho_pagina_instalada(), ANTIGA);
        definir_versao_html("1.4.2");
        novo = caminho_pagina_instalada() + ".novo";
        escrever(novo, NOVA);
    }

    // The update's own steps, up to `ate` of them: keep, swap, record.
    void atualizar(int ate = 3) {
        if (ate >= 1) guardar_pagina_anterior("1.4.2", novo, "1.5.0");
        if (ate >= 2) substituir_arquivo(novo, caminho_pagina_instalada());
        if (ate >= 3) definir_versao_html("1.5.0");
    }

    QString registrado() const { return texto_de(versao_html_registrada()); }
};

TEST_F(PaginaAnteriorTeste, GuardadaProvadaEVolta) {
    atualizar();
    conciliar_pagina_anterior();
    ASSERT_TRUE(pagina_anterior());
    EXPECT_EQ(pagina_anterior()->versao, "1.4.2");
    EXPECT_EQ(pagina_anterior()->substituida_por, "1.5.0");
    EXPECT_TRUE(pagina_anterior()->em_prova);
    aprovar_pagina_nova("1.5.0");
    EXPECT_FALSE(pagina_anterior()->em_prova);

    const Volta v = voltar_para_pagina_anterior();
    EXPECT_EQ(v.deixada, "1.5.0");
    EXPECT_EQ(v.restaurada, "1.4.2");
    EXPECT_EQ(ler(caminho_pagina_instalada()), ANTIGA);
    EXPECT_EQ(registrado(), "1.4.2");
    EXPECT_EQ(versoes_recusadas(), QStringList({"1.5.0"}));
    EXPECT_FALSE(pagina_anterior());
    EXPECT_EQ(QDir(pastas().PASTA_APP).entryList(QDir::Files), QStringList({ARQ_HTML}));
    EXPECT_THROW(voltar_para_pagina_anterior(), std::runtime_error);
}

// Once the kept page is back in place, going back has happened even when what follows cannot be
// written now (a full disk): the next start finishes it.
TEST_F(PaginaAnteriorTeste, VoltaComARecusaImpossivelDeGravarTerminaNoInicioSeguinte) {
    atualizar();
    // A folder where the list of refused versions goes: writing it fails.
    const QString recusadas = QDir(pastas().PASTA).filePath("versoes-recusadas.json");
    ASSERT_TRUE(QDir().mkpath(recusadas + "/x"));
    EXPECT_NO_THROW(voltar_para_pagina_anterior());
    EXPECT_EQ(ler(caminho_pagina_instalada()), ANTIGA);
    EXPECT_EQ(registrado(), "1.4.2");
    EXPECT_FALSE(pagina_anterior());

    QDir(recusadas).removeRecursively();
    conciliar_pagina_anterior();
    EXPECT_EQ(versoes_recusadas(), QStringList({"1.5.0"}));
    EXPECT_EQ(QDir(pastas().PASTA_APP).entryList(QDir::Files), QStringList({ARQ_HTML}));
}

// A newer update that arrives while a page is still on trial keeps the last page that proved
// itself as the way back, not the one on trial.
TEST_F(PaginaAnteriorTeste, AtualizacaoDuranteAProvaGuardaAUltimaPaginaBoa) {
    atualizar();
    ASSERT_TRUE(pagina_anterior()->em_prova);
    const QByteArray mais_nova = "<p>Versão 1.6.0</p>";
    escrever(novo, mais_nova);
    guardar_pagina_anterior("1.5.0", novo, "1.6.0");
    substituir_arquivo(novo, caminho_pagina_instalada());
    definir_versao_html("1.6.0");
    // The trial of 1.5.0, still running in the window, passes now: it says nothing of 1.6.0.
    aprovar_pagina_nova("1.5.0");
    conciliar_pagina_anterior();
    ASSERT_TRUE(pagina_anterior());
    EXPECT_EQ(pagina_anterior()->versao, "1.4.2");
    EXPECT_EQ(pagina_anterior()->substituida_por, "1.6.0");
    EXPECT_TRUE(pagina_anterior()->em_prova);

    voltar_para_pagina_anterior();
    EXPECT_EQ(ler(caminho_pagina_instalada()), ANTIGA);
    EXPECT_EQ(registrado(), "1.4.2");
    EXPECT_EQ(versoes_recusadas(), QStringList({"1.6.0"}));
}

// Whatever cut the program off, the next start brings the pages and the record into agreement.
TEST_F(PaginaAnteriorTeste, ConciliadaDepoisDeCadaCorte) {
    struct Caso {
        const char* nome;
        std::function<void(PaginaAnteriorTeste&)> ate_o_corte;
        QByteArray instalada;
        QString registro;
        bool em_prova;  // a trial runs at this start
        QStringList recusadas;
    };
    const auto volta_ate = [](int passos) {
        return [passos](PaginaAnteriorTeste& t) {
            t.atualizar();
            // The way back's own steps: marked, then the kept page in place.
            QFile d(QDir(pastas().PASTA_APP).filePath("pagina-anterior.json"));
            d.open(QIODevice::ReadOnly);
            QByteArray texto = d.readAll();
            d.close();
            texto.replace("\"em_prova\"", "\"voltando\"");
            escrever(d.fileName(), texto);
            const QString guardada =
                QDir(pastas().PASTA_APP).filePath("vandrelia-gestao.anterior.html");
            if (passos >= 2) substituir_arquivo(guardada, caminho_pagina_instalada());
        };
    };
    const std::vector<Caso> casos = {
        {"nada cortado", [](auto& t) { t.atualizar(); }, NOVA, "1.5.0", true, {}},
        {"antes da troca", [](auto& t) { t.atualizar(1); }, ANTIGA, "1.4.2", false, {}},
        {"entre a troca e o registro", [](auto& t) { t.atualizar(2); }, NOVA, "1.5.0", true, {}},
        {"volta marcada, página antiga ainda não no lugar",
         volta_ate(1),
         ANTIGA,
         "1.4.2",
         false,
         {"1.5.0"}},
        {"volta com a página antiga já no lugar", volta_ate(2), ANTIGA, "1.4.2", false, {"1.5.0"}},
        {"página do próprio programa posta no lugar",
         [](auto& t) {
             t.atualizar();
             escrever(caminho_pagina_instalada(), "<p>Versão 1.6.0</p>");
             definir_versao_html("1.6.0");
         },
         "<p>Versão 1.6.0</p>",
         "1.6.0",
         false,
         {}},
        {"página guardada danificada",
         [](auto& t) {
             t.atualizar();
             escrever(QDir(pastas().PASTA_APP).filePath("vandrelia-gestao.anterior.html"), "x");
         },
         NOVA,
         "1.5.0",
         false,
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        PastasTemporarias outras;
        SetUp();
        c.ate_o_corte(*this);
        conciliar_pagina_anterior();
        EXPECT_EQ(ler(caminho_pagina_instalada()), c.instalada);
        EXPECT_EQ(registrado(), c.registro);
        EXPECT_EQ(pagina_anterior().has_value() && pagina_anterior()->em_prova, c.em_prova);
        EXPECT_EQ(versoes_recusadas(), c.recusadas);
        // Nothing of it is left when there is nothing to go back to (the download an update
        // cut off left is the download's own matter).
        if (!pagina_anterior()) {
            QStringList arquivos = QDir(pastas().PASTA_APP).entryList(QDir::Files);
            arquivos.removeAll(QString::fromUtf8(ARQ_HTML) + ".novo");
            EXPECT_EQ(arquivos, QStringList({ARQ_HTML}));
        }
    }
}

}  // namespace
}  // namespace torvelina
