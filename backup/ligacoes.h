#pragma once

#include <QString>

namespace torvelina {

// Whether `caminho` itself leads somewhere else: a symbolic link, or on Windows any reparse point
// (a junction, a mount point). The link itself is looked at, never what it leads to; false when
// nothing is there. Any thread.
bool e_ligacao(const QString& caminho);

// Removes `caminho` and everything below it without ever following a link: a link at `caminho` or
// below it is removed as a link, and what it leads to is left untouched. Whether all of it is gone
// (true when nothing was there); what could not be removed stays. Any thread.
bool apagar_arvore(const QString& caminho);

// Where `caminho` leads when it is a link (followed through every link on the way, even to a
// place that does not exist now), else `caminho` itself; an absolute path. Any thread.
QString destino_da_ligacao(const QString& caminho);

}  // namespace torvelina
