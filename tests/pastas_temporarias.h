#pragma once

#include <QDir>
#include <QProcessEnvironment>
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

// The environment for the program run as a process of its own on the folders of `pastas_em`:
// the system's, with the data and home folders moved to `raiz` and no XDG folders of the
// machine's.
inline QProcessEnvironment ambiente_do_programa(const QString& raiz) {
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert("APPDATA", QDir(raiz).filePath("dados"));
    amb.insert("HOME", QDir(raiz).filePath("casa"));
    for (const char* nome : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        amb.remove(nome);
    return amb;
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
