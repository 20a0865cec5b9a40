// Restoring a copy: nothing is deleted, the replaced data are listed and a restore is undone the
// same way; a restore asked for by a running program is done by the next start.
#include "backup/restauracao.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <stdexcept>

#include "armazenamento_teste.h"
#include "backup/copia_inicio.h"
#include "valores_qt_legiveis.h"

namespace torvelina {
namespace {

using teste::armazenamento_falso;
using teste::marca_local;

struct Dados {
    QTemporaryDir raiz;
    QString pasta = raiz.path();
    QString navegador = QDir(pasta).filePath("navegador");
    QString copias = pasta_copias(pasta);
    // A copy of data marked "segunda" made on Monday; the storage now holds "terça".
    Copia segunda;
    Dados() {
        armazenamento_falso(navegador, "segunda");
        segunda = *copiar_no_inicio(pasta, navegador, QDateTime(QDate(2026, 3, 2), QTime(8, 0)),
                                    "1.4.2", 0)
                       .copia;
        armazenamento_falso(navegador, "terça");
    }
};

TEST(Restauracao, RestauraGuardandoOsDadosSubstituidosEPodeSerDesfeita) {
    Dados d;
    const QDateTime terca(QDate(2026, 3, 3), QTime(15, 30));
    const std::optional<Copia> substituidos =
        restaurar_copia(d.pasta, d.navegador, d.segunda, terca, "1.4.2");
    EXPECT_EQ(marca_local(d.navegador), "local segunda");
    // The caches were not restored: the engine makes them again.
    EXPECT_FALSE(QFileInfo::exists(d.navegador + "/Cache"));

    ASSERT_TRUE(substituidos);
    std::vector<Copia> lista = listar_copias(d.copias);
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].tipo, Copia::Tipo::Substituidos);
    EXPECT_EQ(lista[0].feita, terca);
    EXPECT_EQ(lista[0].pasta, substituidos->pasta);
    // Moved whole, caches included: they are exactly what was there.
    EXPECT_EQ(marca_local(lista[0].navegador()), "local terça");
    EXPECT_TRUE(QFileInfo::exists(lista[0].navegador() + "/Cache/Cache_Data/index"));
    EXPECT_EQ(lista[1].pasta, d.segunda.pasta);
    EXPECT_EQ(marca_local(lista[1].navegador()), "local segunda");

    // The wrong choice undone: Tuesday's data back, and Monday's restored data kept aside too.
    restaurar_copia(d.pasta, d.navegador, lista[0], terca.addSecs(60), "1.4.2");
    EXPECT_EQ(marca_local(d.navegador), "local terça");
    lista = listar_copias(d.copias);
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(marca_local(lista[0].navegador()), "local segunda");
}

TEST(Restauracao, PedidaPeloProgramaEFeitaNoInicioSeguinte) {
    Dados d;
    const QDateTime agora(QDate(2026, 3, 3), QTime(9, 0));
    EXPECT_FALSE(restaurar_pendente(d.pasta, d.navegador, agora, "1.4.2"));
    EXPECT_EQ(marca_local(d.navegador), "local terça");

    pedir_restauracao(d.pasta, d.segunda);
    const std::optional<Copia> feita = restaurar_pendente(d.pasta, d.navegador, agora, "1.4.2");
    ASSERT_TRUE(feita);
    EXPECT_EQ(feita->pasta, d.segunda.pasta);
    EXPECT_EQ(marca_local(d.navegador), "local segunda");
    // Done once only.
    EXPECT_FALSE(restaurar_pendente(d.pasta, d.navegador, agora.addSecs(5), "1.4.2"));
    EXPECT_EQ(listar_copias(d.copias).size(), 2u);
}

// A request naming something that is not a listed copy restores nothing, and is dropped.
TEST(Restauracao, PedidoQueNaoNomeiaUmaCopiaDaLista) {
    for (const char* nome : {"../navegador", "2026-01-01_00-00-00", "", "{"}) {
        SCOPED_TRACE(nome);
        Dados d;
        teste::escrever(
            d.copias + "/restaurar.json",
            nome == std::string("{") ? "{" : "{\"copia\": \"" + QByteArray(nome) + "\"}");
        EXPECT_THROW(
            restaurar_pendente(d.pasta, d.navegador, QDateTime::currentDateTime(), "1.4.2"),
            std::runtime_error);
        EXPECT_EQ(marca_local(d.navegador), "local terça");
        EXPECT_EQ(listar_copias(d.copias).size(), 1u);
        EXPECT_FALSE(
            restaurar_pendente(d.pasta, d.navegador, QDateTime::currentDateTime(), "1.4.2"));
    }
}

// A restore cut off after the current data were moved aside: the next start puts the copy's
// complete files in place, and the data moved aside stay listed.
TEST(Restauracao, InterrompidaEntreAsDuasTrocasTerminaNoInicioSeguinte) {
    Dados d;
    ASSERT_TRUE(QDir().rename(d.navegador, d.navegador + ".restaurando"));
    EXPECT_FALSE(restaurar_pendente(d.pasta, d.navegador, QDateTime::currentDateTime(), "1.4.2"));
    EXPECT_EQ(marca_local(d.navegador), "local terça");
    EXPECT_FALSE(QFileInfo::exists(d.navegador + ".restaurando"));
}

}  // namespace
}  // namespace torvelina
