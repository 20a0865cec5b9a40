#include "core/encerramento.h"

#include <condition_variable>
#include <mutex>

namespace torvelina {

namespace {
std::mutex trava_fonte;
std::stop_source fonte;
}  // namespace

std::stop_token sinal_encerramento() {
    std::lock_guard t(trava_fonte);
    return fonte.get_token();
}

void pedir_encerramento() {
    std::lock_guard t(trava_fonte);
    fonte.request_stop();
}

void reiniciar_encerramento() {
    std::lock_guard t(trava_fonte);
    fonte = std::stop_source();
}

void esperar(std::chrono::milliseconds duracao) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock trava(m);
    if (cv.wait_for(trava, sinal_encerramento(), duracao, [] { return false; }) ||
        sinal_encerramento().stop_requested())
        throw Encerrado();
}

}  // namespace torvelina
