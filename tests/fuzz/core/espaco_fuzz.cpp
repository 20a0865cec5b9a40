// The free-space rule's arithmetic, over any sizes a server may announce and any figures a disk
// may give: the answers are those of exact (128-bit) arithmetic, and nothing overflows (the
// sanitizers' build stops at the first signed overflow).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/espaco_livre.h"
#include "exigir.h"

using namespace torvelina;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    qint64 valores[3] = {0, 0, 0};
    std::memcpy(valores, dados, std::min(tamanho, sizeof valores));
    const auto [livre, a_gravar, margem] = valores;
    using Exato = __int128;
    const Exato a = std::max<qint64>(a_gravar, 0), m = std::max<qint64>(margem, 0);
    const Exato mib = 1024 * 1024;

    EXIGIR(sobraria(livre, a_gravar, margem) == (livre < 0 || Exato(livre) - a >= m));
    EXIGIR(megas_necessarios(a_gravar, margem) == (a + m + mib - 1) / mib);
    return 0;
}
