#pragma once

#include <QDir>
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

}  // namespace torvelina::teste
