#pragma once

#include <chrono>
#include <stdexcept>
#include <stop_token>

namespace torvelina {

// Raised in a background thread that was waiting when the program began to close.
struct Encerrado : std::runtime_error {
    Encerrado() : std::runtime_error("o programa está sendo fechado") {}
};

// Set once the window has closed: every background wait (sleep, network, dialog) watches it,
// so the program can end promptly and in order whatever its threads are doing.
std::stop_token sinal_encerramento();
void pedir_encerramento();
// Tests that close and reopen the program in one process start each run afresh.
void reiniciar_encerramento();

// Sleeps for `duracao`; raises Encerrado as soon as the program begins to close.
void esperar(std::chrono::milliseconds duracao);

}  // namespace torvelina
