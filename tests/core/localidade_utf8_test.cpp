#include "core/localidade_utf8.h"

#include <gtest/gtest.h>
#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvelina {
namespace {

const char* const NOMES[] = {"LC_ALL", "LC_CTYPE", "LC_TIME", "LANG", "LOCPATH"};

// The environment's locale variables, set as given for one case and put back afterwards.
struct Ambiente {
    std::map<std::string, std::optional<std::string>> antes;
    explicit Ambiente(const std::map<std::string, std::string>& valores) {
        for (const char* nome : NOMES) {
            const char* v = std::getenv(nome);
            antes[nome] = v ? std::optional<std::string>(v) : std::nullopt;
            ::unsetenv(nome);
        }
        for (const auto& [nome, valor] : valores) ::setenv(nome.c_str(), valor.c_str(), 1);
    }
    ~Ambiente() {
        for (const auto& [nome, valor] : antes)
            valor ? ::setenv(nome.c_str(), valor->c_str(), 1) : ::unsetenv(nome.c_str());
        std::setlocale(LC_ALL, "C");
    }
    static std::string ler(const char* nome) {
        const char* v = std::getenv(nome);
        return v ? v : "(nada)";
    }
};

// What a process started with the environment now would read characters with.
std::string codigo_do_ambiente() {
    if (!std::setlocale(LC_CTYPE, "")) return "(nenhum)";
    const std::string codigo = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, "C");
    return codigo;
}

// The environment's locale made UTF-8 where it was not, the other categories left as they were:
// LC_ALL changed only when it was set (it overrides everything), LANG never.
TEST(LocalidadeUtf8, AmbienteSemUtf8PassaAUtf8MantendoOResto) {
    struct Caso {
        std::map<std::string, std::string> ambiente;
        std::string lc_all, lang;  // after the call
    } casos[] = {
        {{{"LANG", "C"}}, "(nada)", "C"},
        {{}, "(nada)", "(nada)"},
        {{{"LC_ALL", "C"}, {"LANG", "C"}}, "", "C"},
        {{{"LC_ALL", "POSIX"}}, "", "(nada)"},
        {{{"LC_CTYPE", "C"}, {"LANG", "C.UTF-8"}}, "(nada)", "C.UTF-8"},
        // Not installed on these machines (only C and C.UTF-8 are): as a missing locale below.
        {{{"LANG", "pt_BR.ISO-8859-1"}}, "", "pt_BR.ISO-8859-1"},
        {{{"LANG", "C.UTF-8"}}, "(nada)", "C.UTF-8"},
        // A category naming a locale the system lacks leaves the whole process in "C": only
        // LC_ALL mends that.
        {{{"LANG", "xx_YY.UTF-8"}}, "C.UTF-8", "xx_YY.UTF-8"},
        {{{"LANG", "C.UTF-8"}, {"LC_TIME", "xx_YY.UTF-8"}}, "C.UTF-8", "C.UTF-8"},
        {{{"LANG", "xx_YY.UTF-8"}, {"LC_CTYPE", "C"}}, "C.UTF-8", "xx_YY.UTF-8"},
    };
    for (const Caso& c : casos) {
        const Ambiente a(c.ambiente);
        SCOPED_TRACE(Ambiente::ler("LC_ALL") + " " + Ambiente::ler("LC_CTYPE") + " " +
                     Ambiente::ler("LANG"));
        const bool ja_utf8 = codigo_do_ambiente() == "UTF-8";
        const std::string lc_ctype = Ambiente::ler("LC_CTYPE");
        usar_localidade_utf8();
        EXPECT_EQ(codigo_do_ambiente(), "UTF-8");
        // As Qt sets it: every category at once.
        EXPECT_NE(std::setlocale(LC_ALL, ""), nullptr);
        std::setlocale(LC_ALL, "C");
        EXPECT_EQ(Ambiente::ler("LANG"), c.lang);
        if (c.lc_all.empty())
            EXPECT_NE(Ambiente::ler("LC_ALL"), "(nada)");
        else
            EXPECT_EQ(Ambiente::ler("LC_ALL"), c.lc_all);
        // Already UTF-8: nothing changed.
        if (ja_utf8) EXPECT_EQ(Ambiente::ler("LC_CTYPE"), lc_ctype);
        // The process itself is left to Qt, which sets it from the environment.
        EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    }
}

// Which UTF-8 locale replaces one that is not: the same language first, else C.UTF-8 in the
// spellings systems use; none when the system has none (glibc 2.35 and later always have
// C.UTF-8, so only this table reaches that case here).
TEST(LocalidadeUtf8, EscolheAMesmaLinguaEmUtf8OuCUtf8ENenhumaQuandoNaoHa) {
    struct Caso {
        std::string atual;
        std::vector<std::string> existem;
        std::string escolhida;
    } casos[] = {
        {"pt_BR.ISO-8859-1", {"pt_BR.UTF-8", "C.UTF-8"}, "pt_BR.UTF-8"},
        {"pt_BR@euro", {"C.UTF-8"}, "C.UTF-8"},
        {"C", {"pt_BR.UTF-8", "C.utf8"}, "C.utf8"},
        {"POSIX", {"en_US.UTF-8"}, "en_US.UTF-8"},
        {"", {"C.UTF-8"}, "C.UTF-8"},
        {"C", {}, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.atual);
        EXPECT_EQ(localidade_utf8(c.atual,
                                  [&](const std::string& nome) {
                                      return std::find(c.existem.begin(), c.existem.end(), nome) !=
                                             c.existem.end();
                                  }),
                  c.escolhida);
    }
}

}  // namespace
}  // namespace torvelina
