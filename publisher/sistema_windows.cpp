#include <windows.h>

#include <QFileInfo>

#include "publisher/sistema.h"

// Qt reads a file's access list only while this is above zero (Qt 6.4; QNtfsPermissionCheckGuard
// from 6.6 on); otherwise every file looks readable by everyone.
extern Q_CORE_EXPORT int qt_ntfs_permission_lookup;

namespace torvelina {

void preparar_ambiente_publicar() {
    // The messages are UTF-8; without this the console shows them in its own code page.
    SetConsoleOutputCP(CP_UTF8);
}

bool outros_podem_ler(const QString& arquivo) {
    ++qt_ntfs_permission_lookup;
    const bool outros =
        QFileInfo(arquivo).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther);
    --qt_ntfs_permission_lookup;
    return outros;
}

}  // namespace torvelina
