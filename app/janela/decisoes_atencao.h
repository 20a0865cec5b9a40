#pragma once

#include <chrono>
#include <optional>

namespace torvelina {

// How often at most the page may bring the window forward, and how long after the user put it
// away (minimized it, moved to another program) it may not.
inline constexpr std::chrono::minutes INTERVALO_ATENCAO{1};

// What the window remembers for the page's calls for attention.
struct MomentosAtencao {
    std::optional<std::chrono::steady_clock::time_point> trazida;   // last brought forward
    std::optional<std::chrono::steady_clock::time_point> afastada;  // last put away by the user
};

// Whether a call for attention at `agora` brings the window forward (else it only flashes its
// taskbar entry): not within INTERVALO_ATENCAO of the last time it did, nor of the user putting
// it away, so a page that asks in a loop can neither keep it in front nor undo a minimize. Pure.
bool trazer_a_frente(const MomentosAtencao& m, std::chrono::steady_clock::time_point agora);

}  // namespace torvelina
