// Starting the downloaded installer: its switches, the window closed only once it has started,
// and the command line it gets on Windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/janela.h"
#include "core/pastas.h"
#include "update/instalador.h"
#include "update/instalador_linha.h"

namespace torvelina {
namespace {

TEST(Instalador, ComecaComAsQuatroChavesEDepoisFechaAJanela) {
    std::vector<std::string> eventos;
    Instalador falso;
    falso.iniciar = [&](const QString& exe, const QStringList& args) {
        eventos.push_back("iniciar " + exe.toStdString() + " " + args.join(' ').toStdString());
    };
    Janela janela;
    janela.destruir = [&] { eventos.push_back("destruir"); };

    instalar_atualizacao("/tmp/Torvelina_Instalador_1.5.0.exe", janela, falso);
    EXPECT_EQ(eventos,
              (std::vector<std::string>{"iniciar /tmp/Torvelina_Instalador_1.5.0.exe /VERYSILENT "
                                        "/SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS",
                                        "destruir"}));

    // An installer that cannot start leaves the program open.
    eventos.clear();
    falso.iniciar = [](const QString&, const QStringList&) {
        throw std::runtime_error("não foi possível iniciar");
    };
    EXPECT_THROW(instalar_atualizacao("/tmp/x.exe", janela, falso), std::runtime_error);
    EXPECT_TRUE(eventos.empty());
}

TEST(Instalador, ForaDoWindowsAAssinaturaNuncaEAceita) {
    if (sistema_atual() == Sistema::Windows) GTEST_SKIP() << "Windows checks signatures";
    const Instalador sistema = instalador_do_sistema();
    try {
        sistema.verificar_assinatura("/bin/sh", "Vandrelia Sistemas Ltda");
        FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "verificação de assinatura indisponível neste sistema");
    }
}

TEST(LinhaDeComando, CadaArgumentoVoltaComoFoiDado) {
    struct {
        std::vector<std::wstring> args;
        std::wstring esperado;
    } casos[] = {
        {{L"/VERYSILENT", L"/SUPPRESSMSGBOXES", L"/NORESTART", L"/CLOSEAPPLICATIONS"},
         LR"("C:\Temp dir\I.exe" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS)"},
        {{L"a b", L""}, LR"("C:\Temp dir\I.exe" "a b" "")"},
        {{LR"(a\b)", LR"(a"b)"}, LR"("C:\Temp dir\I.exe" a\b "a\"b")"},
        {{LR"(c:\x y\)", LR"(q\"r s)"}, LR"("C:\Temp dir\I.exe" "c:\x y\\" "q\\\"r s")"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(linha_de_comando(LR"(C:\Temp dir\I.exe)", c.args), c.esperado);
}

}  // namespace
}  // namespace torvelina
