/*
 * Asks Qt for the documents path and checks it on disk, since Qt may name a folder that does not
 * exist.
 */
#include "app/janela/pastas_dialogos.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace torvelina {

QString pasta_documentos() {
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documentos.isEmpty() && QFileInfo(documentos).isDir()) return documentos;
    return QDir::homePath();
}

}  // namespace torvelina
