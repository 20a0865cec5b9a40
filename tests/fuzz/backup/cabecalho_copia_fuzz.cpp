// A copy file's header, read before any code is typed, from any bytes a place outside the
// computer may hold: it is refused with one of the copy files' own errors, or accepted with
// values that bound what the reading will do (the whole file's size, a derivation of limited
// cost).
#include <cstddef>
#include <cstdint>

#include "backup/fluxo_cifrado.h"
#include "exigir.h"
#include "ler_memoria.h"

using namespace torvelina;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const auto ler = ler_memoria(dados, tamanho);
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
