// Links on Windows: the plain Win32 code, reached with wide strings.
#include <QDir>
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

}  // namespace torvelina
