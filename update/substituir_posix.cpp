#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "update/substituir.h"

namespace torvelina {

namespace {

std::runtime_error falha(const char* o_que, const QString& caminho) {
    return std::runtime_error(std::string(o_que) + " " + caminho.toStdString() + ": " +
                              std::strerror(errno));
}

}  // namespace

void substituir_arquivo(const QString& de, const QString& para) {
    const QByteArray origem = QFile::encodeName(de);
    const int fd = ::open(origem.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw falha("não foi possível abrir", de);
    const int sincronizado = ::fsync(fd);
    const int erro = errno;
    ::close(fd);
    errno = erro;
    if (sincronizado != 0) throw falha("não foi possível gravar no disco", de);
    // rename(2) replaces the target atomically.
    if (::rename(origem.constData(), QFile::encodeName(para).constData()) != 0)
        throw falha("não foi possível substituir", para);
}

}  // namespace torvelina
