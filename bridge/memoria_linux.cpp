#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "bridge/memoria.h"

namespace torvelina {

void preferir_paginas_grandes(char* inicio, qsizetype tamanho) {
    const auto pagina = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto comeco = (reinterpret_cast<std::uintptr_t>(inicio) + pagina - 1) & ~(pagina - 1);
    const auto fim = (reinterpret_cast<std::uintptr_t>(inicio) + tamanho) & ~(pagina - 1);
    // Only a hint: where transparent huge pages are off, nothing changes.
    if (fim > comeco) madvise(reinterpret_cast<void*>(comeco), fim - comeco, MADV_HUGEPAGE);
}

}  // namespace torvelina
