#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include "core/encerramento.h"

namespace torvelina {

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
