#include <unistd.h>

#include <QByteArray>
#include <QFileInfo>
#include <QtGlobal>

#include "publisher/sistema.h"

namespace torvelina {

void preparar_ambiente_publicar() {
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

bool outros_podem_ler(const QString& arquivo) {
    return QFileInfo(arquivo).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

}  // namespace torvelina
