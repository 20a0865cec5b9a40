#pragma once

namespace torvelina {

// Forces what was written through the open descriptor `fd` (a file or a folder) to the disk:
// 0, or the system's error number. One file per system: macOS needs more than fsync. Any thread.
int sincronizar_descritor(int fd);

}  // namespace torvelina
