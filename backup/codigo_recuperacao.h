#pragma once

#include <QString>

#include "backup/erros_arquivo_copia.h"

namespace torvelina {

// The recovery code of the copies kept outside the computer: GRUPOS_CODIGO groups of
// ALGARISMOS_GRUPO digits, each group five random digits and a check digit over the group's place
// and digits, so that a slip of the hand (a digit wrong, two neighbours swapped, two groups
// swapped) is told apart from another code. About 100 random bits: with the slow derivation of
// the key (chave_copias.h), more than any search can cover.
inline constexpr int GRUPOS_CODIGO = 6;
inline constexpr int ALGARISMOS_GRUPO = 6;
inline constexpr int ALGARISMOS_CODIGO = GRUPOS_CODIGO * ALGARISMOS_GRUPO;

// A new code from the system's random source, in groups as the person sees and copies it:
// "482913-302771-...". Raises std::runtime_error when the cryptography library cannot start.
// Any thread.
QString novo_codigo_recuperacao();

// The code as a person typed it, reduced to its ALGARISMOS_CODIGO digits: spaces, line breaks,
// dashes of any kind and dots are ignored, digits of any script count, and the letters O and
// I/l count as 0 and 1. Raises CodigoDigitadoErrado ("código digitado errado: ...", naming the
// group to check when it can) when what is left is not a code the program makes. Pure.
QString normalizar_codigo(const QString& digitado);

// A normalized code in groups, as `novo_codigo_recuperacao` shows it. Pure.
QString codigo_em_grupos(const QString& normalizado);

}  // namespace torvelina
