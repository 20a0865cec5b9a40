// A copy file's header, read before any code is typed, from any bytes a place outside the
// computer may hold: it is refused with one of the copy files' own errors, or accepted with
// values that bound what the reading will do (the whole file's size, a derivation of limited
// cost).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "backup/fluxo_cifrado.h"
#include "exigir.h"

using namespace torvelina;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    std::size_t lido = 0;
    const auto ler = [&](char* buffer, qint64 n) {
        const auto k = std::min<std::size_t>(static_cast<std::size_t>(n), tamanho - lido);
        if (k > 0) std::memcpy(buffer, dados + lido, k);
        lido += k;
        return static_cast<qint64>(k);
    };
    try {
        const CabecalhoCopia c = ler_cabecalho_cifrado(ler, static_cast<qint64>(tamanho));
        EXIGIR(c.tamanho_arquivo == static_cast<qint64>(tamanho));
        EXIGIR(c.conteudo >= 0 && c.conteudo < c.tamanho_arquivo);
        EXIGIR(limites_aceitaveis(c.limites));
        EXIGIR(c.sal.size() == 16 && c.chave_publica.size() == 32 && c.feita.isValid());
        EXIGIR(c.bytes.size() <= static_cast<qsizetype>(tamanho));
    } catch (const ErroArquivoCopia&) {
    }
    return 0;
}
