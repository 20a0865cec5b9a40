#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

namespace torvelina {

// Counts events over a sliding span of time (crashes, downloads, links opened): keeps in
// `momentos` only those less than `janela` before `agora`, adds `agora`, and returns how many
// there are now, this one included. Never fails; any thread, on its own `momentos`.
std::size_t contar_no_intervalo(std::vector<std::chrono::steady_clock::time_point>& momentos,
                                std::chrono::steady_clock::time_point agora,
                                std::chrono::steady_clock::duration janela);

}  // namespace torvelina
