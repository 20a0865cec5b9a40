#pragma once

#include <QByteArrayView>
#include <QString>

namespace torvelina {

// Writes `dados` as the new file `caminho`, whole or not at all, and never in place of a file
// already there: it is written beside under another name, forced to the disk, and then given its
// name by a rename that refuses to replace. With `so_o_dono` only its owner may read or write it,
// from the moment it exists: mode 0600 on POSIX; on Windows an access list that grants its owner
// alone (Qt's form of the same permissions). The folder must exist. Raises std::runtime_error in
// Portuguese, naming the file, when it is already there or cannot be written; nothing is left
// behind then. Any thread.
void criar_arquivo_novo(const QString& caminho, QByteArrayView dados, bool so_o_dono);

}  // namespace torvelina
