#pragma once

#include <QTemporaryDir>

#include "app/pastas.h"

// Points the program's folders into `pasta`, as a fresh data folder would be.
inline void fixar_pastas_em(const QTemporaryDir& pasta) {
    torvelina::Pastas p;
    p.PASTA = pasta.path();
    p.PASTA_APP = pasta.filePath("app");
    p.ARQ_INFO = pasta.filePath("versao.json");
    p.NAVEGADOR = pasta.filePath("navegador");
    torvelina::fixar_pastas(p);
}
