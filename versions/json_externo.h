#pragma once

#include <string_view>

#include "versions/versoes.h"  // json

namespace torvelina {

// How deep JSON read from outside the program (the update manifest, the version record) may
// nest. Serializing, copying and comparing a value recurse once per level, so a bound here keeps
// every later step on such a value within the stack.
inline constexpr int PROFUNDIDADE_MAXIMA_JSON = 64;

// The JSON value in `texto` (UTF-8). Raises json::parse_error for text that is not JSON (ill-formed
// UTF-8 included) and std::runtime_error for arrays and objects nested deeper than
// PROFUNDIDADE_MAXIMA_JSON. Any thread may call it.
json ler_json_externo(std::string_view texto);

}  // namespace torvelina
