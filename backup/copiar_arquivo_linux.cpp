#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "backup/copiar_arquivo.h"

namespace torvelina {

namespace {

struct Descritor {
    int fd;
    ~Descritor() {
        if (fd >= 0) ::close(fd);
    }
};

[[noreturn]] void falhar(const char* verbo, const QString& caminho, int erro) {
    throw std::runtime_error(std::string("não foi possível ") + verbo + " " +
                             caminho.toStdString() + ": " + std::strerror(erro));
}

}  // namespace

void copiar_arquivo(const QString& de, const QString& para) {
    const Descritor origem{::open(QFile::encodeName(de).constData(), O_RDONLY | O_CLOEXEC)};
    if (origem.fd < 0) falhar("ler", de, errno);
    const Descritor destino{
        ::open(QFile::encodeName(para).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (destino.fd < 0) falhar("gravar", para, errno);
    // In the kernel: about three times as fast as through a buffer here, and the copy at start
    // is what the program's start waits for.
    for (;;) {
        const ssize_t n = ::copy_file_range(origem.fd, nullptr, destino.fd, nullptr, 1 << 30, 0);
        if (n == 0) return;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            falhar("copiar", de, errno);
        break;
    }
    // A file system that cannot: through a buffer, from where the kernel stopped.
    std::vector<char> bloco(1 << 20);
    for (;;) {
        const ssize_t lidos = ::read(origem.fd, bloco.data(), bloco.size());
        if (lidos == 0) return;
        if (lidos < 0) {
            if (errno == EINTR) continue;
            falhar("ler", de, errno);
        }
        for (ssize_t feito = 0; feito < lidos;) {
            const ssize_t n = ::write(destino.fd, bloco.data() + feito, lidos - feito);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) falhar("gravar", para, n < 0 ? errno : ENOSPC);
            feito += n;
        }
    }
}

}  // namespace torvelina
