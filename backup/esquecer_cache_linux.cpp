#include <fcntl.h>
#include <unistd.h>

#include <QFile>

#include "backup/esquecer_cache.h"

namespace torvelina {

void esquecer_cache(const QString& caminho) {
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

}  // namespace torvelina
