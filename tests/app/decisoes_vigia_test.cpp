#include "app/saude/decisoes_vigia.h"

#include <gtest/gtest.h>

#include <vector>

namespace torvelina {
namespace {

using namespace std::chrono_literals;

// Checks every 3 s, so the cases below fall on round seconds; 15 s of silence as in the program.
const TemposVigia T{.intervalo = 3000ms};
const MomentoVigia T0 = MomentoVigia() + 1h;

// A run of checks and answers, and when the question came.
struct Passo {
    std::chrono::milliseconds quando;  // after T0
    enum { Tique, Resposta, Esperar } o_que;
    bool dialogo_aberto = false;
};

TEST(DecisoesVigia, QuandoAPaginaCalada) {
    struct Caso {
        const char* nome;
        std::vector<Passo> passos;
        std::vector<int> perguntas_em_segundos;  // when each check asked
    };
    // Checks every 3 s from 3 s to 45 s, with what happens between.
    const auto tiques = [](std::vector<Passo> extra, int ate_s = 45,
                           std::vector<std::pair<int, int>> dialogo = {}) {
        std::vector<Passo> p;
        for (int s = 3; s <= ate_s; s += 3) {
            bool aberto = false;
            for (auto [de, ate] : dialogo) aberto = aberto || (s >= de && s <= ate);
            p.push_back({std::chrono::seconds(s), Passo::Tique, aberto});
        }
        p.insert(p.end(), extra.begin(), extra.end());
        std::stable_sort(p.begin(), p.end(),
                         [](const Passo& a, const Passo& b) { return a.quando < b.quando; });
        return p;
    };
    // An answer 100 ms after each check.
    std::vector<Passo> respostas_logo_depois;
    for (int s = 3; s <= 45; s += 3)
        respostas_logo_depois.push_back(
            {std::chrono::milliseconds(s * 1000 + 100), Passo::Resposta});
    const std::vector<Caso> casos = {
        {"a página responde sempre", tiques(respostas_logo_depois), {}},
        {"calada: pergunta aos 15 s, uma vez só", tiques({}), {15}},
        {"Esperar: pergunta de novo 15 s depois", tiques({{16s, Passo::Esperar}}), {15, 33}},
        {"responde aos 10 s, calada depois", tiques({{10s, Passo::Resposta}}), {27}},
        {"diálogo aberto dos 3 aos 30 s não conta", tiques({}, 45, {{3, 30}}), {45}},
        {"um diálogo a qualquer momento recomeça a contagem", tiques({}, 45, {{12, 12}}), {27}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Vigia v;
        iniciar_vigia(v, T0);
        std::vector<int> perguntas;
        for (const Passo& p : c.passos) {
            const MomentoVigia agora = T0 + p.quando;
            if (p.o_que == Passo::Resposta) {
                na_resposta(v, agora);
            } else if (p.o_que == Passo::Esperar) {
                esperar_mais(v, agora);
            } else if (no_tique(v, agora, p.dialogo_aberto, T) == AcaoVigia::Perguntar) {
                perguntas.push_back(
                    int(std::chrono::duration_cast<std::chrono::seconds>(p.quando).count()));
            }
        }
        EXPECT_EQ(perguntas, c.perguntas_em_segundos);
    }
}

// Time without checks (the computer asleep) is not the page's silence: a full delay passes after
// it before a missed answer counts.
TEST(DecisoesVigia, DepoisDeDormirEsperaUmaDemoraInteira) {
    Vigia v;
    iniciar_vigia(v, T0);
    EXPECT_EQ(no_tique(v, T0 + 3s, false, T), AcaoVigia::Nada);
    // Asleep for an hour: the first check after waking does not ask...
    EXPECT_EQ(no_tique(v, T0 + 3s + 1h, false, T), AcaoVigia::Nada);
    // ...nor the following ones within 15 s; a page still silent then is asked about.
    for (int s = 3; s <= 12; s += 3)
        EXPECT_EQ(no_tique(v, T0 + 3s + 1h + std::chrono::seconds(s), false, T), AcaoVigia::Nada);
    EXPECT_EQ(no_tique(v, T0 + 3s + 1h + 15s, false, T), AcaoVigia::Perguntar);
    // An answer while asking closes the question.
    EXPECT_TRUE(na_resposta(v, T0 + 3s + 1h + 16s));
}

// A computer too busy to run the checks on time (each comes 3 s late, short of a sleep) holds the
// page's answers as well: only the time the checks were due counts as silence, so a silent page is
// asked about after 15 s of that time, and one that answers late, as a busy computer lets it,
// never.
TEST(DecisoesVigia, ComputadorOcupadoNaoEASilencioDaPagina) {
    for (const bool responde : {false, true}) {
        SCOPED_TRACE(responde ? "responde com as verificações" : "calada");
        Vigia v;
        iniciar_vigia(v, T0);
        std::vector<int> perguntas;
        for (int s = 6; s <= 60; s += 6) {
            const MomentoVigia agora = T0 + std::chrono::seconds(s);
            if (no_tique(v, agora, false, T) == AcaoVigia::Perguntar) perguntas.push_back(s);
            // Answered as late as the check itself, just before the next one.
            if (responde) na_resposta(v, agora + 5s);
        }
        EXPECT_EQ(perguntas, responde ? std::vector<int>{} : std::vector<int>{30});
        // The trial's clock counts only the time the checks were due.
        EXPECT_EQ(tempo_da_prova(v, T0 + 60s, T), T0 + 30s);
    }
}

// Just awake, before any check has seen the sleep: the page is not frozen, nor has a trial's
// time gone by.
TEST(DecisoesVigia, AcordadoAntesDaVerificacao) {
    Vigia v;
    iniciar_vigia(v, T0);
    no_tique(v, T0 + 3s, false, T);
    const MomentoVigia adormeceu = tempo_da_prova(v, T0 + 3s, T);
    EXPECT_FALSE(travada(v, T0 + 3s + 1h, T));
    EXPECT_EQ(tempo_da_prova(v, T0 + 3s + 1h, T), adormeceu);
    // Once a check has seen it, the time after it counts again.
    no_tique(v, T0 + 3s + 1h + 1s, false, T);
    EXPECT_EQ(tempo_da_prova(v, T0 + 3s + 1h + 2s, T), adormeceu + 1s);
}

// A page loaded again is a new page to watch: a question left open about the one that went
// does not keep the new one from being asked about.
TEST(DecisoesVigia, PaginaRecarregadaVoltaASerPerguntada) {
    Vigia v;
    iniciar_vigia(v, T0);
    for (int s = 3; s < 15; s += 3) no_tique(v, T0 + std::chrono::seconds(s), false, T);
    ASSERT_EQ(no_tique(v, T0 + 15s, false, T), AcaoVigia::Perguntar);
    iniciar_vigia(v, T0 + 16s);
    for (int s = 3; s < 15; s += 3) no_tique(v, T0 + 16s + std::chrono::seconds(s), false, T);
    EXPECT_EQ(no_tique(v, T0 + 16s + 15s, false, T), AcaoVigia::Perguntar);
}

// Neither the computer asleep nor a dialog the user reads counts towards a trial: a page that
// has not defined `toast` yet, or has not answered its 30 s yet, goes on being tried.
TEST(DecisoesVigia, ProvaNaoContaOTempoParado) {
    struct Caso {
        const char* nome;
        std::vector<std::pair<std::chrono::milliseconds, bool>> tiques;  // when, dialog open
        std::optional<std::chrono::milliseconds> toast;                  // when first seen
        std::chrono::milliseconds agora;
        ResultadoProva esperado;
    };
    const std::vector<Caso> casos = {
        {"diálogo aberto antes do toast",
         {{3s, false}, {6s, true}, {9s, true}, {12s, true}, {15s, true}, {18s, false}},
         std::nullopt,
         18s,
         ResultadoProva::EmCurso},
        {"diálogo fechado e ainda sem toast",
         {{3s, false},
          {6s, true},
          {9s, true},
          {12s, true},
          {15s, false},
          {18s, false},
          {21s, false},
          {24s, false}},
         std::nullopt,
         24s,
         ResultadoProva::Falhou},
        {"dormiu antes do toast",
         {{3s, false}, {3s + 1h, false}},
         std::nullopt,
         3s + 1h,
         ResultadoProva::EmCurso},
        {"dormiu durante os 30 s",
         {{3s, false}, {6s, false}, {6s + 1h, false}, {9s + 1h, false}},
         4s,
         9s + 1h,
         ResultadoProva::EmCurso},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Vigia v;
        iniciar_vigia(v, T0);
        Prova p;
        p.carregada = tempo_da_prova(v, T0, T);
        // The page answers each check it is not held from, with or without `toast`.
        for (const auto& [quando, dialogo] : c.tiques) {
            if (c.toast && !p.com_toast && *c.toast <= quando)
                p.com_toast = tempo_da_prova(v, T0 + *c.toast, T);
            no_tique(v, T0 + quando, dialogo, T);
            if (!p.com_toast && !dialogo) p.sem_toast = tempo_da_prova(v, T0 + quando, T);
        }
        EXPECT_EQ(julgar_prova(p, tempo_da_prova(v, T0 + c.agora, T), false, T).resultado,
                  c.esperado);
    }
}

TEST(DecisoesVigia, VereditoDaProva) {
    struct Caso {
        const char* nome;
        Prova prova;
        std::chrono::milliseconds agora;
        bool travada;
        ResultadoProva esperado;
    };
    const auto em = [](std::chrono::milliseconds d) { return std::optional(T0 + d); };
    const std::vector<Caso> casos = {
        {"carregando",
         {std::nullopt, false, std::nullopt, false, std::nullopt},
         5s,
         false,
         ResultadoProva::EmCurso},
        {"carga falhou",
         {std::nullopt, true, std::nullopt, false, std::nullopt},
         1s,
         false,
         ResultadoProva::Falhou},
        {"travou ao carregar",
         {std::nullopt, false, std::nullopt, false, std::nullopt},
         20s,
         true,
         ResultadoProva::Falhou},
        {"carregou, sem toast ainda",
         {em(0s), false, std::nullopt, false, std::nullopt},
         9s,
         false,
         ResultadoProva::EmCurso},
        {"diz que não tem toast 10 s depois",
         {em(0s), false, std::nullopt, false, em(10s)},
         10s,
         false,
         ResultadoProva::Falhou},
        {"ocupada demais para dizer se tem toast",
         {em(0s), false, std::nullopt, false, em(1s)},
         12s,
         false,
         ResultadoProva::EmCurso},
        {"com toast há pouco",
         {em(0s), false, em(2s), false, std::nullopt},
         20s,
         false,
         ResultadoProva::EmCurso},
        {"com toast há 30 s",
         {em(0s), false, em(2s), false, std::nullopt},
         32s,
         false,
         ResultadoProva::Aprovada},
        {"travou na prova",
         {em(0s), false, em(2s), false, std::nullopt},
         20s,
         true,
         ResultadoProva::Falhou},
        {"renderizador caiu",
         {em(0s), false, em(2s), true, std::nullopt},
         5s,
         false,
         ResultadoProva::Falhou},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(julgar_prova(c.prova, T0 + c.agora, c.travada, T).resultado, c.esperado);
    }
}

}  // namespace
}  // namespace torvelina
