/*
 * Clears a link or folder from the blob path and creates an empty file there, which later runs
 * find and leave alone.
 */
#include "app/blobs_pagina.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace torvelina {

void manter_blobs_fora_do_disco(const QString& pasta_navegador) {
    const QString lugar = QDir(pasta_navegador).filePath(QStringLiteral("blob_storage"));
    const QFileInfo antes(lugar);
    if (antes.isFile() && !antes.isSymLink()) return;
    // A link goes, never what it points at.
    if (antes.isSymLink() || antes.isFile()) {
        QFile::remove(lugar);
    } else if (antes.isDir()) {
        QDir(lugar).removeRecursively();
    }
    // Opening a file for writing does not create a missing parent folder.
    QDir().mkpath(pasta_navegador);
    QFile marca(lugar);
    // NewOnly fails if anything still stands there, such as a folder only partly removed.
    if (!marca.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        qWarning("Torvelina: os Blobs da página podem ir para o disco: %s: %s",
                 qUtf8Printable(QDir::toNativeSeparators(lugar)),
                 qUtf8Printable(marca.errorString()));
}

}  // namespace torvelina
