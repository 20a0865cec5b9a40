#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "backup/ligacoes.h"

namespace torvelina {

bool e_ligacao(const QString& caminho) {
    return QFileInfo(caminho).isSymbolicLink();
}

bool apagar_arvore(const QString& caminho) {
    // Not QDir::removeRecursively: given a link, it empties the folder the link leads to. The
    // standard library's removal looks at each name with lstat and removes a link as a link.
    std::error_code erro;
    std::filesystem::remove_all(QFile::encodeName(caminho).toStdString(), erro);
    return !erro;
}

QString destino_da_ligacao(const QString& caminho) {
    QString destino = QFileInfo(caminho).absoluteFilePath();
    // The system's own limit of links in a row; past it the last one stands.
    for (int i = 0; i < 40 && e_ligacao(destino); ++i) {
        const QString proximo = QFileInfo(destino).symLinkTarget();
        if (proximo.isEmpty()) break;
        destino = proximo;
    }
    return destino;
}

}  // namespace torvelina
