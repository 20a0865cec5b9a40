#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "core/pastas.h"

namespace torvelina {

namespace teste {

// The program's folders for a run inside `raiz`: data under raiz/dados (as APPDATA), the home
// folder raiz/casa, the program's copy of the page under raiz/base; what a process started with
// these as APPDATA and HOME works out for itself. Nothing is created.
inline Pastas pastas_em(const QString& raiz) {
    const QDir r(raiz);
    return calcular_pastas(sistema_atual(), r.filePath("dados"), r.filePath("casa"),
                           r.filePath("base"));
}

}  // namespace teste

// Points the program's folders into a fresh temporary folder (teste::pastas_em) for one test,
// and back afterwards.
struct PastasTemporarias {
    QTemporaryDir raiz;
    Pastas antes = pastas();

    PastasTemporarias() { fixar_pastas(teste::pastas_em(raiz.path())); }
    ~PastasTemporarias() { fixar_pastas(antes); }
    PastasTemporarias(const PastasTemporarias&) = delete;
    PastasTemporarias& operator=(const PastasTemporarias&) = delete;
    const Pastas& p() const { return pastas(); }
};

}  // namespace torvelina
