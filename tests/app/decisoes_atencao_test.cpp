// When the page's call for attention brings the window forward, and when it only flashes its
// taskbar entry.
#include "app/janela/decisoes_atencao.h"

#include <gtest/gtest.h>

namespace torvelina {
namespace {

using namespace std::chrono_literals;

TEST(DecisoesAtencao, UmaVezPorMinutoENuncaLogoDepoisDeOUsuarioAfastarAJanela) {
    const auto t0 = std::chrono::steady_clock::time_point{} + 24h;
    struct Caso {
        const char* nome;
        MomentosAtencao m;
        bool trazer;
    };
    // Each case gives two moments, the last time the window was brought forward and the last time
    // it was minimised, with `{}` for one that has not happened. Exactly 60 s is enough and 59 s
    // is not, and both moments must be that old: an hour since one does not make up for 30 s since
    // the other.
    const std::vector<Caso> casos = {
        {"a primeira vez", {}, true},
        {"trazida há 1,5 s", {t0 - 1500ms, {}}, false},
        {"trazida há 59 s", {t0 - 59s, {}}, false},
        {"trazida há um minuto", {t0 - 60s, {}}, true},
        {"minimizada há 2 s", {{}, t0 - 2s}, false},
        {"minimizada há um minuto", {{}, t0 - 60s}, true},
        {"trazida há muito, minimizada há 30 s", {t0 - 1h, t0 - 30s}, false},
        {"minimizada há muito, trazida há 30 s", {t0 - 30s, t0 - 1h}, false},
        {"as duas há mais de um minuto", {t0 - 61s, t0 - 90s}, true},
    };
    for (const Caso& c : casos) EXPECT_EQ(trazer_a_frente(c.m, t0), c.trazer) << c.nome;
}

}  // namespace
}  // namespace torvelina
