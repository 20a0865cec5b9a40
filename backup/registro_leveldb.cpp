#include "backup/registro_leveldb.h"

#include <QByteArray>
#include <algorithm>
#include <array>

namespace torvelina {

namespace {

constexpr qint64 CABECALHO = 7;  // sum (4), length (2), type (1)
enum Tipo : int { Zero = 0, Inteiro = 1, Primeiro = 2, Meio = 3, Ultimo = 4 };

// Hand-written: Debian's archive has no C or C++ CRC32C library, and Qt has none.
std::uint32_t crc32c(QByteArrayView dados) {
    static const std::array<std::uint32_t, 256> tabela = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char b : dados) c = tabela[(c ^ std::uint8_t(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t ler32(QByteArrayView b, qint64 i) {
    return std::uint32_t(std::uint8_t(b[i])) | std::uint32_t(std::uint8_t(b[i + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[i + 2])) << 16 |
           std::uint32_t(std::uint8_t(b[i + 3])) << 24;
}

bool so_zeros(QByteArrayView b, qint64 de, qint64 ate) {
    return std::all_of(b.begin() + de, b.begin() + ate, [](char c) { return c == 0; });
}

}  // namespace

std::uint32_t soma_do_registro_leveldb(QByteArrayView tipo_e_dados) {
    // Kept masked, so that the sum of data that hold sums stays apart.
    const std::uint32_t c = crc32c(tipo_e_dados);
    return ((c >> 15) | (c << 17)) + 0xa282ead8u;
}

// Our own reader, not the engine's: we need where the whole entries end and whether what follows
// is only a write cut off, which its reader, skipping what it cannot read, does not tell.
LeituraRegistro percorrer_registro_leveldb(
    QByteArrayView log, const std::function<void(QByteArrayView dados, qint64 fim)>& entrada) {
    constexpr qint64 B = BLOCO_DO_LOG;
    LeituraRegistro r;
    const qint64 fim = log.size();
    bool em_entrada = false;  // inside an entry begun by a first fragment
    QByteArray juntos;        // its fragments so far
    bool dano = false;        // bytes that cannot be read since `r.inteiro`
    const auto lido_ate = [&](qint64 i) {
        if (em_entrada) return;
        r.inteiro = i;
        dano = false;
    };
    const auto perder_entrada = [&] {
        if (em_entrada) dano = true;
        em_entrada = false;
        juntos.clear();
    };
    qint64 i = 0;
    while (i < fim) {
        const qint64 fim_do_bloco = (i / B + 1) * B;
        const qint64 ate = std::min(fim, fim_do_bloco);
        if (fim_do_bloco - i < CABECALHO) {
            // The block's tail, where no header fits: skipped, whatever it holds.
            i = ate;
            lido_ate(i);
            continue;
        }
        // A header cut off by the end of the bytes: a write cut off.
        if (ate - i < CABECALHO) break;
        const qint64 tamanho = std::uint8_t(log[i + 4]) | std::uint8_t(log[i + 5]) << 8;
        const int tipo = std::uint8_t(log[i + 6]);
        if (tipo == Zero && tamanho == 0) {
            // Padding to the block's end (its sum is not read). An entry it cuts is lost; bytes
            // after it in the block are passed over without a word, records there lost with them.
            perder_entrada();
            const bool vazio = so_zeros(log, i + CABECALHO, ate);
            // Zeros that end before their block does are room the system gave a write that never
            // came, not padding: the engine would write on after them, in a block it skips.
            if (vazio && ate < fim_do_bloco) break;
            i = ate;
            if (vazio)
                lido_ate(i);
            else
                dano = true;
            continue;
        }
        const bool cabe = tipo <= Ultimo && tipo != Zero && CABECALHO + tamanho <= fim_do_bloco - i;
        // A record that fits its block but runs past the end of the bytes: a write cut off.
        if (cabe && i + CABECALHO + tamanho > fim) break;
        if (!cabe || ler32(log, i) != soma_do_registro_leveldb(log.sliced(i + 6, 1 + tamanho))) {
            // The engine drops the rest of the block (the length may be the damaged part) and the
            // entry the record was in.
            perder_entrada();
            dano = true;
            i = ate;
            continue;
        }
        const QByteArrayView dados = log.sliced(i + CABECALHO, tamanho);
        i += CABECALHO + tamanho;
        if (tipo == Inteiro || tipo == Primeiro) {
            perder_entrada();  // an entry never ended before it
            if (tipo == Primeiro) {
                em_entrada = true;
                juntos = dados.toByteArray();
                continue;
            }
            if (entrada) entrada(dados, i);
        } else if (!em_entrada) {
            dano = true;  // a middle or last fragment with no first
            continue;
        } else {
            juntos += dados;
            if (tipo == Meio) continue;
            em_entrada = false;
            if (entrada) entrada(juntos, i);
            juntos.clear();
        }
        lido_ate(i);
    }
    r.so_rasgado = !dano;
    return r;
}

LeituraRegistro ler_registro_leveldb(QByteArrayView log) {
    return percorrer_registro_leveldb(log, {});
}

}  // namespace torvelina
