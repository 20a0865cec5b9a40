#include "core/nome_arquivo.h"

#include <gtest/gtest.h>

#include "valores_qt_legiveis.h"

namespace torvelina {
namespace {

// Names as a page or a server may propose them, in every system's forms, and the plain name
// that lands.
TEST(NomeArquivoSimples, UmNomeValidoEmTodoSistemaSemPastaNemDisfarce) {
    struct Caso {
        const char16_t* proposto;
        const char16_t* esperado;
    };
    const std::vector<Caso> casos = {
        {u"Relatório de março.pdf", u"Relatório de março.pdf"},
        {u"../../x.txt", u"x.txt"},
        {u"/etc/cron.d/tarefa", u"tarefa"},
        {u"..\\..\\Windows\\win.ini", u"win.ini"},
        {u"C:\\Users\\Public\\pacientes.csv", u"pacientes.csv"},
        {u"C:pacientes.csv", u"pacientes.csv"},
        {u"\\\\servidor\\compartilhado\\x.xlsx", u"x.xlsx"},
        {u"nota.txt:fluxo.exe", u"nota.txt_fluxo.exe"},
        {u"a<b>c|d?e*f\"g.txt", u"a_b_c_d_e_f_g.txt"},
        {u"fatura\u202Efdp.exe", u"faturafdp.exe"},
        {u"a\tb\nc\u0007\u007F\u0085.csv", u"abc.csv"},
        {u"foto\u200B\u2066.png\uFEFF", u"foto.png"},
        {u".bashrc", u"bashrc"},
        {u"  . relatório . ", u"relatório"},
        {u"relatório...", u"relatório"},
        {u"e\u0301xame.pdf", u"éxame.pdf"},
        {u"CON", u"_CON"},
        {u"con.txt", u"_con.txt"},
        {u"Com1.log", u"_Com1.log"},
        {u"lpt9", u"_lpt9"},
        {u"NUL .tar.gz", u"_NUL .tar.gz"},
        {u"CONOUT$", u"_CONOUT$"},
        {u"COM\u00B9.txt", u"_COM\u00B9.txt"},
        {u"CONSOLE.txt", u"CONSOLE.txt"},
        {u"foto 📷.png", u"foto 📷.png"},
        {u"..", u"arquivo"},
        {u".", u"arquivo"},
        {u"", u"arquivo"},
        {u"/", u"arquivo"},
        {u"C:\\", u"arquivo"},
        {u"\u202E\u0000", u"arquivo"},
    };
    for (const Caso& c : casos) {
        const QString proposto = QString::fromUtf16(c.proposto);
        EXPECT_EQ(nome_arquivo_simples(proposto), QString::fromUtf16(c.esperado))
            << proposto.toStdString();
    }
}

// At most 244 bytes of UTF-8 (the engine adds its suffix while it writes), cut between
// characters, the extension kept; numbered names too.
TEST(NomeArquivoSimples, NomesLongosCortadosComAExtensao) {
    const QString longo = QString(300, 'a') + ".pdf";
    EXPECT_EQ(nome_arquivo_simples(longo), QString(240, 'a') + ".pdf");
    EXPECT_EQ(nome_arquivo_simples(QString(240, 'a') + ".pdf"), QString(240, 'a') + ".pdf");
    // Two bytes each: 119 of them and the extension fill 243 bytes; one more would be 245.
    const QString acentos = QString(200, QChar(u'ç')) + ".xlsx";
    EXPECT_EQ(nome_arquivo_simples(acentos), QString(119, QChar(u'ç')) + ".xlsx");
    // An accent with no composed form stays with its letter, and the cut leaves no dot or space
    // at the end.
    EXPECT_EQ(nome_arquivo_simples(QString(238, 'a') + "x\u0301x\u0301.txt"),
              QString(238, 'a') + ".txt");
    EXPECT_EQ(nome_arquivo_simples(QString(239, 'x') + " \u00E9\u00E9.txt"),
              QString(239, 'x') + ".txt");
    // Four bytes each, never split.
    const QString emojis = QString("📷").repeated(100);
    const QString emojis_cortados = nome_arquivo_simples(emojis);
    EXPECT_EQ(emojis_cortados, QString("📷").repeated(61));
    // An "extension" too long to be one is cut with the rest.
    EXPECT_EQ(nome_arquivo_simples("a." + QString(300, 'b')).toUtf8().size(), 244);

    EXPECT_EQ(nome_arquivo_numerado("relatório.txt", 0), "relatório.txt");
    EXPECT_EQ(nome_arquivo_numerado("relatório.txt", 2), "relatório (2).txt");
    EXPECT_EQ(nome_arquivo_numerado("LICENSE", 1), "LICENSE (1)");
    const QString cheio = nome_arquivo_simples(longo);
    EXPECT_EQ(nome_arquivo_numerado(cheio, 12), QString(235, 'a') + " (12).pdf");
}

TEST(ExecutaPrograma, TiposQueAbremProgramasEmQualquerSistema) {
    for (const char* nome :
         {"setup.EXE", "fatura.pdf.exe", "x.msi", "a.bat", "a.cmd", "a.ps1", "a.vbs", "a.js",
          "a.hta", "a.lnk", "a.url", "a.scr", "a.jar", "a.reg", "a.iso", "a.app", "a.command",
          "a.pkg", "a.dmg", "a.webloc", "a.desktop", "a.sh", "a.appimage", "a.deb", "a.py",
          // Windows files that install or start something without being programs themselves:
          // a ClickOnce reference, an update package, an Office add-in, a remote desktop
          // connection, a sandbox that runs a command.
          "a.appref-ms", "a.msu", "a.vsto", "a.rdp", "a.wsb",
          // What the engine's browser marks dangerous on one of the three systems: an internet
          // shortcut, what changes which library a program loads, settings files Windows acts on,
          // script components, shell archives, Java classes, firmware programs, portable
          // installers, macOS disk images in their other forms, web archives.
          "a.website", "a.manifest", "a.local", "a.cfg", "a.ini", "a.grp", "a.mof", "a.sct",
          "a.shar", "a.class", "a.efi", "a.paf", "a.cdr", "a.sparseimage", "a.toast", "a.smi",
          "a.udif", "a.dmgpart", "a.mht", "a.vbscript"})
        EXPECT_TRUE(executa_programa(nome)) << nome;
    for (const char* nome :
         {"a.pdf", "a.xlsx", "a.xlsm", "a.csv", "a.json", "a.txt", "a.exe.pdf", "exe", "a.html",
          "a.zip", "backup.bin", "arquivo", "lote-tiss.xml", ""})
        EXPECT_FALSE(executa_programa(nome)) << nome;
}

}  // namespace
}  // namespace torvelina
