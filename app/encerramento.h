#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <type_traits>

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

// Runs `f` on the GUI thread and hands its result (or exception) back to the calling thread.
// Called on the GUI thread, or with no application object, it simply runs `f`. The caller's wait
// ends with Encerrado when the program closes first; `f` must then be safe to run late or never.
template <class F>
auto na_interface(F f) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) return f();

    struct Estado {
        std::mutex m;
        std::condition_variable_any cv;
        bool pronto = false;
        std::exception_ptr erro;
        std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> valor{};
    };
    auto estado = std::make_shared<Estado>();
    QMetaObject::invokeMethod(
        app,
        [estado, f = std::move(f)]() mutable {
            try {
                if constexpr (std::is_void_v<R>)
                    f();
                else
                    estado->valor.emplace(f());
            } catch (...) {
                estado->erro = std::current_exception();
            }
            std::lock_guard trava(estado->m);
            estado->pronto = true;
            estado->cv.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock trava(estado->m);
    if (!estado->cv.wait(trava, sinal_encerramento(), [&] { return estado->pronto; }))
        throw Encerrado();
    if (estado->erro) std::rethrow_exception(estado->erro);
    if constexpr (!std::is_void_v<R>) return std::move(*estado->valor);
}

}  // namespace torvelina
