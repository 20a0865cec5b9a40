#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "backup/sincronizar.h"

namespace torvelina {

int sincronizar_descritor(int fd) {
    // On macOS fsync leaves the data in the drive's own cache, where a power cut loses it; the
    // system documents F_FULLFSYNC for that. File systems that lack it (some network volumes)
    // refuse it, and get the plain fsync.
    if (::fcntl(fd, F_FULLFSYNC) != -1) return 0;
    return ::fsync(fd) == 0 ? 0 : errno;
}

}  // namespace torvelina
