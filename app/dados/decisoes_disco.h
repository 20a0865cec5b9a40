#pragma once

#include <QtGlobal>

#include "core/espaco_livre.h"

namespace torvelina {

// How full the data folder's disk is, from its free space; each level worse than the one before.
enum class NivelDisco {
    Folgado,     // LIVRE_MINIMO_AVISO or more free, or a figure the system does not give
    QuaseCheio,  // under LIVRE_MINIMO_AVISO
    MuitoCheio,  // under LIVRE_MUITO_POUCO
    NaMargem     // under MARGEM_GRAVACAO: the engine's next writes may find no room
};

// The level at which the user is told a second time, and the margin below which what the page
// stores now may not be kept: the engine writes its databases in steps of a few megabytes (a log
// of up to 4 MB, then a table as large while it compacts it), several databases at a time.
inline constexpr qint64 LIVRE_MUITO_POUCO = qint64(150) * 1024 * 1024;
inline constexpr qint64 MARGEM_GRAVACAO = qint64(50) * 1024 * 1024;

// The level for `livre` bytes free (negative: unknown). Pure.
NivelDisco nivel_disco(qint64 livre);

// Whether the user is told now, with `livre` bytes free, having last been told at `avisado`
// (Folgado: not yet, or not since the disk had room again): at the first level worse than the
// one told, once; `avisado` follows, and goes back to Folgado once the disk has LIVRE_RECUPERADO
// free, so that a disk that fills again is told again, and one that hovers at a threshold is
// told once. Pure.
bool avisar_disco(NivelDisco& avisado, qint64 livre);
inline constexpr qint64 LIVRE_RECUPERADO = LIVRE_MINIMO_AVISO + qint64(100) * 1024 * 1024;

}  // namespace torvelina
