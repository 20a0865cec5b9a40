// The atomic replacement on Windows: the plain Win32 code, reached with wide strings.
#include <QDir>
#include <QString>

#include "update/substituir.h"
#include "update/substituir_windows.h"

namespace torvelina {

void substituir_arquivo(const QString& de, const QString& para) {
    windows::substituir_arquivo(QDir::toNativeSeparators(de).toStdWString(),
                                QDir::toNativeSeparators(para).toStdWString());
}

}  // namespace torvelina
