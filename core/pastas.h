#pragma once

#include <QString>

namespace torvelina {

enum class Sistema { Windows, MacOS, Outro };

// Where the program keeps its files, worked out once at start. All paths are absolute and use '/'.
struct Pastas {
    QString BASE;         // folder holding the program's own copy of the system page
    QString PASTA;        // per-user data folder
    QString PASTA_APP;    // PASTA/app: the installed system page
    QString ARQ_INFO;     // PASTA/versao.json: the version record
    QString NAVEGADOR;    // PASTA/navegador: the web engine's persistent storage
    bool NO_MAC = false;  // true exactly on macOS: decides which rule gives PASTA
};

// The folder rules alone, from their inputs. `appdata` is the value of APPDATA, or a null
// QString when it is unset; an empty value counts as unset, and macOS never reads it.
Pastas calcular_pastas(Sistema sistema, const QString& appdata, const QString& home,
                       const QString& base);

Sistema sistema_atual();

// The resource folder: the installed package's share folder in a packaged build, the source
// tree's resources/ otherwise. Symbolic links are resolved.
QString base_recursos();

// The folder values worked out from this process's environment and system.
Pastas pastas_do_ambiente();

// The values for this run; computed from the environment on first use unless fixed before.
const Pastas& pastas();
// Fixes the values for this run (tests point them at temporary folders). Call before any
// thread other than the main one starts.
void fixar_pastas(const Pastas& novas);

// The installed page's path, PASTA_APP/ARQ_HTML.
QString caminho_pagina_instalada();

}  // namespace torvelina
