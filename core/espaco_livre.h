#pragma once

#include <QString>
#include <QtGlobal>

namespace torvelina {

// Bytes this user may still write on the disk that holds `caminho`, a file or folder that need
// not exist yet (its nearest existing folder is measured), from Qt's own figure; -1 when the
// system gives none. Any thread.
qint64 espaco_livre(const QString& caminho);

// The one rule for every large write of ours: true when writing `a_gravar` more bytes on the
// disk that holds `caminho` would still leave at least `margem` bytes free. An unknown free space
// counts as enough, so a system that gives no figure never blocks a write. Any thread.
bool sobraria_espaco(const QString& caminho, qint64 a_gravar, qint64 margem);

// The megabytes (1024 × 1024 bytes, rounded up) that writing `a_gravar` bytes with `margem` left
// free needs, as messages show it; a sum beyond what a 64-bit count holds gives the largest one.
// Never fails; any thread.
qint64 mb_necessarios(qint64 a_gravar, qint64 margem);

}  // namespace torvelina
