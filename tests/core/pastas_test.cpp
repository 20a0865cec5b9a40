#include "core/pastas.h"

#include <gtest/gtest.h>

#include <QDir>

namespace torvelina {
namespace {

TEST(Pastas, RegrasPorSistema) {
    struct Caso {
        Sistema sistema;
        QString appdata;  // null: unset
        QString home;
        QString pasta;
    };
    const Caso casos[] = {
        {Sistema::Windows, R"(C:\Users\clinica\AppData\Roaming)", R"(C:\Users\clinica)",
         "C:/Users/clinica/AppData/Roaming/VandreliaGestao"},
        {Sistema::Windows, "", R"(C:\Users\clinica)", "C:/Users/clinica/VandreliaGestao"},
        {Sistema::Windows, QString(), R"(C:\Users\clinica)", "C:/Users/clinica/VandreliaGestao"},
        {Sistema::MacOS, "/tmp/appdata", "/Users/clinica",
         "/Users/clinica/Library/Application Support/Torvelina"},
        {Sistema::Outro, "/srv/dados/", "/home/clinica", "/srv/dados/VandreliaGestao"},
        {Sistema::Outro, "", "/home/clinica", "/home/clinica/VandreliaGestao"},
    };
    for (const auto& c : casos) {
        const Pastas p = calcular_pastas(c.sistema, c.appdata, c.home, "/base");
        EXPECT_EQ(p.PASTA, c.pasta);
        EXPECT_EQ(p.PASTA_APP, c.pasta + "/app");
        EXPECT_EQ(p.ARQ_INFO, c.pasta + "/versao.json");
        EXPECT_EQ(p.NAVEGADOR, c.pasta + "/navegador");
        EXPECT_EQ(p.NO_MAC, c.sistema == Sistema::MacOS);
        EXPECT_EQ(p.BASE, "/base");
    }
    EXPECT_EQ(
        calcular_pastas(Sistema::Windows, R"(C:\Users\clinica\AppData\Roaming)", "", "").PASTA_APP +
            "/vandrelia-gestao.html",
        "C:/Users/clinica/AppData/Roaming/VandreliaGestao/app/vandrelia-gestao.html");
}

TEST(Pastas, DoAmbiente) {
    const QByteArray appdata = qgetenv("APPDATA"), home = qgetenv("HOME");
    qputenv("HOME", "/home/clinica");
    qputenv("APPDATA", "relativo/dados");
    EXPECT_EQ(pastas_do_ambiente().PASTA,
              QDir::current().filePath("relativo/dados/VandreliaGestao"));
    qputenv("APPDATA", "");
    EXPECT_EQ(pastas_do_ambiente().PASTA, "/home/clinica/VandreliaGestao");
    qunsetenv("APPDATA");
    EXPECT_EQ(pastas_do_ambiente().ARQ_INFO, "/home/clinica/VandreliaGestao/versao.json");
    qputenv("APPDATA", appdata);
    qputenv("HOME", home);
}

TEST(Pastas, BaseDeDesenvolvimentoEAArvoreDeFontes) {
    EXPECT_EQ(base_recursos(), QDir(DIR_RECURSOS_FONTE).canonicalPath());
    EXPECT_TRUE(QFileInfo::exists(base_recursos() + "/vandrelia-gestao.html"));
}

}  // namespace
}  // namespace torvelina
