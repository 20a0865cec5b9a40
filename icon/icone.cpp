/*
 * Gathers the embedded PNGs into one icon, registering each under the size its own image data
 * declares.
 */
#include "icon/icone.h"

#include <QDir>
#include <QImageReader>

namespace torvelina {

QIcon icone_programa() {
    QIcon icone;
    const QDir pasta(":/torvelina/icone");
    for (const QString& nome : pasta.entryList({"*.png"}, QDir::Files))
        icone.addFile(pasta.filePath(nome), QImageReader(pasta.filePath(nome)).size());
    return icone;
}

}  // namespace torvelina
