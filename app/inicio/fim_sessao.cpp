#include "app/inicio/fim_sessao.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>
#include <chrono>

#include "app/janela/dialogos_em_curso.h"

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
            const auto terminar = [desmontar] {
                desmontar();
                QEventLoop espera;
                QTimer::singleShot(ASSENTAR, &espera, &QEventLoop::quit);
                espera.exec(QEventLoop::ExcludeUserInputEvents);
                // Also when the shutdown is then cancelled: the window is gone, so the program
                // ends.
                QCoreApplication::quit();
            };
            // The engine waits inside a call of its own for a dialog's answer: the page cannot
            // go from under it (the engine would crash, and nothing would be written). The
            // dialogs are cancelled, and the teardown follows as soon as that call has returned.
            if (dialogo_aberto_pelo_motor()) {
                fechar_em_ordem(terminar);
                return;
            }
            // No dialog may open during the teardown; it quits by itself once the engine has had
            // its moment.
            fechar_em_ordem([] {});
            terminar();
        },
        Qt::DirectConnection);
}

FimDeSessao::~FimDeSessao() {
    QObject::disconnect(ligacao_);
}

}  // namespace torvelina
