#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "backup/disco.h"
#include "backup/sincronizar.h"

namespace torvelina {

namespace {

void sincronizar(const QString& caminho, int modo) {
    const int fd = ::open(QFile::encodeName(caminho).constData(), modo | O_CLOEXEC);
    const int erro = fd < 0 ? errno : sincronizar_descritor(fd);
    if (fd >= 0) ::close(fd);
    if (erro != 0)
        throw std::runtime_error("não foi possível gravar no disco " + caminho.toStdString() +
                                 ": " + std::strerror(erro));
}

}  // namespace

void forcar_ao_disco(const QString& caminho) {
    sincronizar(caminho, O_RDONLY);
}

void forcar_pasta_ao_disco(const QString& pasta) {
    // A new or renamed name lives in its folder: the folder itself must reach the disk too.
    sincronizar(pasta, O_RDONLY | O_DIRECTORY);
}

}  // namespace torvelina
