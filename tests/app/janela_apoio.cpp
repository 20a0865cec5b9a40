#include "app/janela_apoio.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSessionManager>
#include <QThread>
#include <stdexcept>

namespace torvelina::teste {

Pastas pastas_em(const QString& raiz) {
    const QDir r(raiz);
    return calcular_pastas(sistema_atual(), r.filePath("dados"), r.filePath("casa"),
                           r.filePath("base"));
}

void terminar_sessao() {
    // Qt makes the application's session manager when the application starts, as its child.
    auto* sessao = qGuiApp->findChild<QSessionManager*>();
    if (!sessao) throw std::runtime_error("sem gerenciador de sessão");
    emit qGuiApp->commitDataRequest(*sessao);
}

bool processar_ate(const std::function<bool()>& condicao, int limite_ms) {
    QDeadlineTimer prazo(limite_ms);
    while (!condicao()) {
        if (prazo.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

}  // namespace torvelina::teste
