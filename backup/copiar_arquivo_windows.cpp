#include <windows.h>

#include <QDir>
#include <stdexcept>
#include <string>

#include "backup/copiar_arquivo.h"

namespace torvelina {

void copiar_arquivo(const QString& de, const QString& para) {
    const std::wstring origem = QDir::toNativeSeparators(de).toStdWString();
    const std::wstring destino = QDir::toNativeSeparators(para).toStdWString();
    // The system's own copy; it fails rather than replace an existing file.
    if (!CopyFileW(origem.c_str(), destino.c_str(), TRUE))
        throw std::runtime_error("não foi possível copiar " + de.toStdString() + " para " +
                                 para.toStdString() + ": erro " + std::to_string(GetLastError()));
}

}  // namespace torvelina
