#include <QFile>
#include <stdexcept>

#include "backup/copiar_arquivo.h"

namespace torvelina {

void copiar_arquivo(const QString& de, const QString& para) {
    // Qt's own copy: a clone or the system's copy where the file system offers one (macOS).
    QFile origem(de);
    if (!origem.copy(para))
        throw std::runtime_error("não foi possível copiar " + de.toStdString() + " para " +
                                 para.toStdString() + ": " + origem.errorString().toStdString());
}

}  // namespace torvelina
