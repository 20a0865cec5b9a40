#pragma once

#include <QString>

namespace torvelina {

// What torvelina-publicar does differently on each system: one file per kind, chosen by CMake.

// Sets up this process before its Qt application exists: the console takes UTF-8 (Windows), and
// the web engine runs without its sandbox as root (POSIX), which Chromium refuses otherwise; the
// page it opens is the publisher's own file.
void preparar_ambiente_publicar();

// Whether users other than the owner may read the file `arquivo`, as far as the system tells.
// Never fails.
bool outros_podem_ler(const QString& arquivo);

}  // namespace torvelina
