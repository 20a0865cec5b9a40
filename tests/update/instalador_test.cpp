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
    falso.verificar_e_iniciar = [&](const QString& exe, const QString& editor,
                                    const QStringList& args) {
        eventos.push_back("verificar por " + editor.toStdString() + " e iniciar " +
                          exe.toStdString() + " " + args.join(' ').toStdString());
    };
    Janela janela;
    janela.destruir = [&] { eventos.push_back("destruir"); };

    instalar_atualizacao("/tmp/Torvelina_Instalador_1.5.0.exe", "Editora", janela, falso);
    EXPECT_EQ(eventos, (std::vector<std::string>{
                           "verificar por Editora e iniciar /tmp/Torvelina_Instalador_1.5.0.exe "
                           "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS",
                           "destruir"}));

    // An installer refused, or one that cannot start, leaves the program open.
    for (bool recusado : {true, false}) {
        eventos.clear();
        falso.verificar_e_iniciar = [&](const QString&, const QString&, const QStringList&) {
            if (recusado) throw InstaladorRecusado("o arquivo não tem assinatura digital");
            throw std::runtime_error("não foi possível iniciar o instalador");
        };
        EXPECT_THROW(instalar_atualizacao("/tmp/x.exe", "Editora", janela, falso),
                     std::runtime_error);
        EXPECT_TRUE(eventos.empty());
    }
}

TEST(Instalador, ForaDoWindowsAAssinaturaNuncaEAceita) {
    if (sistema_atual() == Sistema::Windows) GTEST_SKIP() << "Windows checks signatures";
    const Instalador sistema = instalador_do_sistema();
    try {
        sistema.verificar_e_iniciar("/bin/sh", "Vandrelia Sistemas Ltda", {});
        FAIL() << "accepted";
    } catch (const InstaladorRecusado& e) {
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
