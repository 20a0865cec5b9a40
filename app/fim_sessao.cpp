#include "app/fim_sessao.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>
#include <chrono>

namespace torvelina {

namespace {

// The engine finishes writing the page's storage on threads of its own, with replies to this one,
// after the profile has gone; nothing tells when it is done. A short while with the event loop
// turning lets it finish before the system may end the process.
constexpr std::chrono::milliseconds ASSENTAR{1500};

}  // namespace

FimDeSessao::FimDeSessao(std::function<void()> desmontar) {
    // Direct: the system waits for the answer, which goes back as soon as this returns.
    ligacao_ = QObject::connect(
        qGuiApp, &QGuiApplication::commitDataRequest, qGuiApp,
        [desmontar = std::move(desmontar)](QSessionManager&) {
            desmontar();
            QEventLoop espera;
            QTimer::singleShot(ASSENTAR, &espera, &QEventLoop::quit);
            espera.exec(QEventLoop::ExcludeUserInputEvents);
            // Also when the shutdown is then cancelled: the window is gone, so the program ends.
            QCoreApplication::quit();
        },
        Qt::DirectConnection);
}

FimDeSessao::~FimDeSessao() {
    QObject::disconnect(ligacao_);
}

}  // namespace torvelina
