#include "publisher/motivo_arquivo.h"

#include <QDir>
#include <QFileInfo>

namespace torvelina {

QString motivo_arquivo(const QFile& f) {
    const QFileInfo info(f.fileName());
    if (!info.exists())
        return info.absoluteDir().exists()
                   ? QStringLiteral("o arquivo não existe")
                   : QStringLiteral("a pasta %1 não existe")
                         .arg(QDir::toNativeSeparators(info.absolutePath()));
    if (info.isDir()) return QStringLiteral("é uma pasta");
    if (f.error() == QFileDevice::PermissionsError || !info.isReadable())
        return QStringLiteral("sem permissão para lê-lo");
    return QStringLiteral("o sistema não deixou abri-lo");
}

}  // namespace torvelina
