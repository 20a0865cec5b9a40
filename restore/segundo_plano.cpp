#include "restore/segundo_plano.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <exception>
#include <thread>

namespace torvelina {

void esperar_em_segundo_plano(QWidget* pai, const QString& texto,
                              const std::function<void()>& trabalho) {
    QProgressDialog espera(texto, QString(), 0, 0, pai);
    espera.setObjectName(QStringLiteral("esperando"));
    espera.setWindowTitle(QStringLiteral("Restaurar dados do Torvelina"));
    espera.setWindowModality(Qt::WindowModal);
    espera.setCancelButton(nullptr);
    espera.setMinimumDuration(0);
    espera.setWindowFlag(Qt::WindowCloseButtonHint, false);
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
    espera.show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    laco.exec();
    QApplication::restoreOverrideCursor();
    fio.join();
    if (falha) std::rethrow_exception(falha);
}

}  // namespace torvelina
