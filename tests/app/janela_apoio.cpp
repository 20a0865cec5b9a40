#include "app/janela_apoio.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <stdexcept>

namespace torvelina::teste {

Pastas pastas_em(const QString& raiz) {
    const QDir r(raiz);
    return calcular_pastas(sistema_atual(), r.filePath("dados"), r.filePath("casa"),
                           r.filePath("base"));
}

void escrever(const QString& caminho, const QByteArray& conteudo) {
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size())
        throw std::runtime_error("não foi possível gravar " + caminho.toStdString());
}

QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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
