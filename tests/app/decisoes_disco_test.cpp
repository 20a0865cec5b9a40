/*
 * Replays runs of free-space readings through `avisar_disco`, carrying the announced level from
 * one reading to the next, and compares the levels announced with those expected.
 */
#include "app/dados/decisoes_disco.h"

#include <gtest/gtest.h>

#include <vector>

namespace torvelina {
namespace {

constexpr qint64 MB = 1024 * 1024;

// A run's looks at the disk, in order: which of them tell the user, and at which level.
TEST(DecisoesDisco, AvisaUmaVezACadaNivelPiorEDeNovoDepoisQueODiscoTeveFolga) {
    using N = NivelDisco;
    struct Caso {
        const char* nome;
        std::vector<qint64> livres;
        std::vector<N> avisos;
    } casos[] = {
        {"folgado, ou sem números do sistema", {2000 * MB, -1, 300 * MB}, {}},
        {"enchendo aos poucos",
         {400 * MB, 299 * MB, 250 * MB, 149 * MB, 120 * MB, 49 * MB, 0},
         {N::QuaseCheio, N::MuitoCheio, N::NaMargem}},
        {"de uma vez até a margem", {1000 * MB, 10 * MB, 5 * MB}, {N::NaMargem}},
        {"pairando no limite",
         {301 * MB, 299 * MB, 301 * MB, 299 * MB, 350 * MB, 299 * MB},
         {N::QuaseCheio}},
        {"espaço liberado e cheio de novo",
         {200 * MB, 40 * MB, 100 * MB, 500 * MB, 250 * MB, 40 * MB},
         {N::QuaseCheio, N::NaMargem, N::QuaseCheio, N::NaMargem}},
        {"figura desconhecida no meio", {200 * MB, -1, 100 * MB}, {N::QuaseCheio, N::MuitoCheio}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The call updates this level in place, so it must outlive the whole run and start afresh
        // for each case. In the fifth case 200 MB and 40 MB warn, 100 MB is silent, 500 MB rearms
        // the warnings, and 250 MB and 40 MB warn again.
        NivelDisco avisado = NivelDisco::Folgado;
        std::vector<N> avisos;
        for (qint64 livre : c.livres)
            if (avisar_disco(avisado, livre)) avisos.push_back(avisado);
        EXPECT_EQ(avisos, c.avisos);
    }
}

}  // namespace
}  // namespace torvelina
