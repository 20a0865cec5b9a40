#pragma once

#include <QDir>
#include <QTemporaryDir>

#include "app/pastas.h"

namespace torvelina {

// Points the program's folders at a fresh temporary folder for one test, and back afterwards.
struct PastasTemporarias {
    QTemporaryDir raiz;
    Pastas antes = pastas();

    explicit PastasTemporarias(const QString& base = QString()) {
        Pastas p = calcular_pastas(Sistema::Outro, raiz.path(), raiz.path(),
                                   base.isEmpty() ? raiz.filePath("base") : base);
        fixar_pastas(p);
    }
    ~PastasTemporarias() { fixar_pastas(antes); }
    const Pastas& p() const { return pastas(); }
};

// Points the program's folders into `pasta` itself, as a fresh data folder would be.
inline void fixar_pastas_em(const QTemporaryDir& pasta) {
    Pastas p;
    p.PASTA = pasta.path();
    p.PASTA_APP = pasta.filePath("app");
    p.ARQ_INFO = pasta.filePath("versao.json");
    p.NAVEGADOR = pasta.filePath("navegador");
    fixar_pastas(p);
}

}  // namespace torvelina
