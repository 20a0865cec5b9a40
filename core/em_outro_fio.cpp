#include "core/em_outro_fio.h"

#include <QEventLoop>
#include <exception>
#include <thread>

namespace torvelina {

void em_outro_fio(const std::function<void()>& trabalho) {
    QEventLoop laco;
    std::exception_ptr falha;
    std::thread fio([&] {
        try {
            trabalho();
        } catch (...) {
            falha = std::current_exception();
        }
        QMetaObject::invokeMethod(&laco, &QEventLoop::quit, Qt::QueuedConnection);
    });
    laco.exec();
    fio.join();
    if (falha) std::rethrow_exception(falha);
}

}  // namespace torvelina
