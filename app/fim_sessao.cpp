#include "app/fim_sessao.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace torvelina {

FimDeSessao::FimDeSessao(std::function<void()> desmontar) {
    // Direct: the system waits for the answer, which goes back as soon as this returns.
    ligacao_ = QObject::connect(
        qGuiApp, &QGuiApplication::commitDataRequest, qGuiApp,
        [desmontar = std::move(desmontar)](QSessionManager&) {
            desmontar();
            // Also when the shutdown is then cancelled: the window is gone, so the program ends.
            QCoreApplication::quit();
        },
        Qt::DirectConnection);
}

FimDeSessao::~FimDeSessao() {
    QObject::disconnect(ligacao_);
}

}  // namespace torvelina
