#include <unistd.h>

#include <cerrno>

#include "backup/sincronizar.h"

namespace torvelina {

int sincronizar_descritor(int fd) {
    return ::fsync(fd) == 0 ? 0 : errno;
}

}  // namespace torvelina
