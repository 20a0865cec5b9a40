#include <windows.h>

#include <QDir>

#include "backup/renomear.h"

namespace torvelina {

std::optional<RecusaRenomear> renomear_no_disco(const QString& de, const QString& para) {
    if (MoveFileExW(QDir::toNativeSeparators(de).toStdWString().c_str(),
                    QDir::toNativeSeparators(para).toStdWString().c_str(), 0))
        return std::nullopt;
    switch (GetLastError()) {
        // Windows refuses a folder whose files a program holds open with "access denied" as
        // often as with a sharing violation: both are a folder in use.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return RecusaRenomear::EmUso;
        case ERROR_WRITE_PROTECT:
        case ERROR_PRIVILEGE_NOT_HELD:
            return RecusaRenomear::NaoPermitido;
        default:
            return RecusaRenomear::Outra;
    }
}

}  // namespace torvelina
