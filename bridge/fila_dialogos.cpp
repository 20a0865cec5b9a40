#include "bridge/fila_dialogos.h"

#include "core/encerramento.h"

namespace torvelina {

FilaDialogos::Senha FilaDialogos::entrar() {
    std::lock_guard trava(trava_);
    const std::uint64_t numero = proximo_++;
    na_fila_.insert(numero);
    return std::make_shared<const Lugar>(*this, numero);
}

void FilaDialogos::esperar_vez(const Senha& senha) {
    std::unique_lock trava(trava_);
    if (!mudou_.wait(trava, sinal_encerramento(),
                     [&] { return *na_fila_.begin() == senha->numero_; }))
        throw Encerrado();
}

void FilaDialogos::sair(std::uint64_t numero) {
    {
        std::lock_guard trava(trava_);
        na_fila_.erase(numero);
    }
    mudou_.notify_all();
}

}  // namespace torvelina
