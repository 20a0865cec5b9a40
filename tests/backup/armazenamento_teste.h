#pragma once

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>

#include "arquivos_teste.h"

namespace torvelina::teste {

// A small engine storage in `navegador`: the page's data (local storage, an IndexedDB database)
// marked with `marca`, and the caches the engine rebuilds.
inline void armazenamento_falso(const QString& navegador, const QByteArray& marca) {
    const QDir n(navegador);
    escrever(n.filePath("Local Storage/leveldb/000003.log"), "local " + marca);
    escrever(n.filePath("Local Storage/leveldb/CURRENT"), "MANIFEST-000001\n");
    escrever(n.filePath("IndexedDB/file__0.indexeddb.leveldb/000003.log"), "idb " + marca);
    escrever(n.filePath("Preferences"), "{}");
    for (const char* cache : {"Cache/Cache_Data/index", "Code Cache/js/index", "GPUCache/data_0",
                              "blob_storage/x/1", "GrShaderCache/data_0"})
        escrever(n.filePath(cache), "cache " + marca);
}

// The storage's local-storage file, as `armazenamento_falso` wrote it.
inline QByteArray marca_local(const QString& navegador) {
    return ler_ou_ausente(QDir(navegador).filePath("Local Storage/leveldb/000003.log"));
}

// Bytes of `caminho` rotted on the disk, as a bad sector leaves them: up to 64 bytes in its middle
// changed, its size and its time of change kept. False when it cannot be done.
inline bool apodrecer(const QString& caminho) {
    QFile f(caminho);
    const QDateTime mudado = QFileInfo(caminho).lastModified();
    if (!f.open(QIODevice::ReadWrite)) return false;
    QByteArray dados = f.readAll();
    const qsizetype meio = dados.size() / 2;
    for (qsizetype i = meio; i < meio + 64 && i < dados.size(); ++i) dados[i] = ~dados[i];
    if (!f.seek(0) || f.write(dados) != dados.size()) return false;
    f.close();
    return f.open(QIODevice::ReadWrite) && f.setFileTime(mudado, QFileDevice::FileModificationTime);
}

}  // namespace torvelina::teste
