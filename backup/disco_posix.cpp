#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "backup/disco.h"

namespace torvelina {

void forcar_ao_disco(const QString& caminho) {
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_CLOEXEC);
    const int sincronizado = fd < 0 ? -1 : ::fsync(fd);
    const int erro = errno;
    if (fd >= 0) ::close(fd);
    if (sincronizado != 0)
        throw std::runtime_error("não foi possível gravar no disco " + caminho.toStdString() +
                                 ": " + std::strerror(erro));
}

}  // namespace torvelina
