#include "bridge/ativacao_usuario.h"

#include <gtest/gtest.h>

namespace torvelina {
namespace {

// One address per click, and only shortly after it.
TEST(AtivacaoUsuario, UmCliqueValePorUmaSaidaLogoDepois) {
    using namespace std::chrono_literals;
    const auto t0 = AtivacaoUsuario::Relogio::time_point() + 1h;
    struct Caso {
        const char* nome;
        std::vector<std::chrono::milliseconds> cliques;  // after t0
        std::vector<std::chrono::milliseconds> saidas;   // after t0
        std::vector<bool> esperado;
    };
    const std::vector<Caso> casos = {
        {"sem clique", {}, {0ms}, {false}},
        {"logo depois", {0ms}, {100ms}, {true}},
        {"uma saída por clique", {0ms}, {100ms, 200ms}, {true, false}},
        {"dois cliques, duas saídas", {0ms, 300ms}, {100ms, 400ms}, {true, true}},
        {"no limite", {0ms}, {4999ms}, {true}},
        {"tarde demais", {0ms}, {5000ms}, {false}},
        {"o clique que chega depois da saída não vale para ela", {500ms}, {400ms}, {false}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        AtivacaoUsuario a;
        std::vector<bool> obtido;
        std::size_t i = 0;
        for (std::size_t j = 0; j < c.saidas.size(); ++j) {
            while (i < c.cliques.size() && c.cliques[i] <= c.saidas[j])
                a.registrar(t0 + c.cliques[i++]);
            obtido.push_back(a.consumir(t0 + c.saidas[j]));
        }
        EXPECT_EQ(obtido, c.esperado);
    }
}

}  // namespace
}  // namespace torvelina
