// Links on Windows: the plain Win32 code, reached with wide strings.
#include <QDir>
#include <QFileInfo>
#include <QString>

#include "backup/ligacoes.h"
#include "backup/ligacoes_windows.h"

namespace torvelina {

bool e_ligacao(const QString& caminho) {
    return windows::e_ligacao(QDir::toNativeSeparators(caminho).toStdWString());
}

bool apagar_arvore(const QString& caminho) {
    return windows::apagar_arvore(QDir::toNativeSeparators(caminho).toStdWString());
}

QString destino_da_ligacao(const QString& caminho) {
    QString destino = QFileInfo(caminho).absoluteFilePath();
    for (int i = 0; i < 40 && e_ligacao(destino); ++i) {
        const QFileInfo info(destino);
        const QString proximo = info.isJunction() ? info.junctionTarget() : info.symLinkTarget();
        if (proximo.isEmpty()) break;  // a mount point or a file service's placeholder
        destino = proximo;
    }
    return destino;
}

}  // namespace torvelina
