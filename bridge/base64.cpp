#include "bridge/base64.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "bridge/memoria.h"

namespace torvelina {

// Our own decoder: no library skips foreign characters yet stops at the first complete padding
// and refuses non-ASCII text, which is how the page's payloads have always been read.

namespace {

constexpr char ALFABETO[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint32_t FORA = 0xFFFFFFFF;  // not in the alphabet
constexpr char FORA_DO_ASCII[] = "o conteúdo em base64 tem um caractere fora do ASCII";

// The value of each ASCII character already shifted to its place in a group of four, so a group
// is four lookups or-ed together; anything outside the alphabet sets the high byte.
struct Tabelas {
    std::array<std::uint32_t, 128> t[4];
};
constexpr Tabelas criar_tabelas() {
    Tabelas r{};
    for (auto& t : r.t)
        for (auto& v : t) v = FORA;
    for (std::uint32_t i = 0; i < 64; ++i) {
        const auto c = static_cast<unsigned char>(ALFABETO[i]);
        r.t[0][c] = i << 18;
        r.t[1][c] = i << 12;
        r.t[2][c] = i << 6;
        r.t[3][c] = i;
    }
    return r;
}
constexpr Tabelas TABELAS = criar_tabelas();

template <class Char>
QByteArray decodificar(const Char* texto, qsizetype n) {
    using U = std::make_unsigned_t<Char>;
    QByteArray saida(n / 4 * 3 + 3, Qt::Uninitialized);
    preferir_paginas_grandes(saida.data(), saida.size());
    auto* destino = reinterpret_cast<unsigned char*>(saida.data());
    const auto& [t0, t1, t2, t3] = TABELAS.t;
    qsizetype i = 0;
    int posicao = 0;  // characters of the current group of four already read
    int enchimentos = 0;
    std::uint32_t grupo = 0;
    while (i < n) {
        // Fast path: whole groups of four alphabet characters.
        if (posicao == 0) {
            while (i + 4 <= n) {
                const U c0 = U(texto[i]), c1 = U(texto[i + 1]), c2 = U(texto[i + 2]),
                        c3 = U(texto[i + 3]);
                if ((c0 | c1 | c2 | c3) >= 128) break;
                const std::uint32_t g = t0[c0] | t1[c1] | t2[c2] | t3[c3];
                if (g >> 24) break;
                destino[0] = static_cast<unsigned char>(g >> 16);
                destino[1] = static_cast<unsigned char>(g >> 8);
                destino[2] = static_cast<unsigned char>(g);
                destino += 3;
                i += 4;
            }
            if (i >= n) break;
        }
        const U c = U(texto[i++]);
        if (c >= 128) throw std::runtime_error(FORA_DO_ASCII);
        if (c == '=') {
            // Padding counts only after two or three data characters of a group; once it
            // completes the group, the rest of the text is ignored.
            if (posicao >= 2 && posicao + ++enchimentos >= 4) {
                posicao = 0;
                // What follows is ignored, but a character outside ASCII fails wherever it
                // stands, as it does before the padding.
                if (std::any_of(texto + i, texto + n, [](Char x) { return U(x) >= 128; }))
                    throw std::runtime_error(FORA_DO_ASCII);
                break;
            }
            continue;
        }
        const std::uint32_t v = t3[c];
        if (v == FORA) continue;
        enchimentos = 0;
        grupo = grupo << 6 | v;
        if (posicao >= 1) *destino++ = static_cast<unsigned char>(grupo >> (2 * (3 - posicao)));
        posicao = (posicao + 1) % 4;
    }
    if (posicao == 1)
        throw std::runtime_error(
            "o conteúdo em base64 tem comprimento inválido (um caractere a mais que um múltiplo "
            "de 4)");
    if (posicao != 0) throw std::runtime_error("o conteúdo em base64 tem enchimento incorreto");
    saida.truncate(reinterpret_cast<char*>(destino) - saida.data());
    return saida;
}

}  // namespace

QByteArray decodificar_base64(QStringView texto) {
    return decodificar(texto.utf16(), texto.size());
}

QByteArray decodificar_base64(QByteArrayView texto) {
    return decodificar(texto.data(), texto.size());
}

// Two characters of output for each 12 bits of input, in memory order.
constexpr std::array<std::uint16_t, 4096> criar_pares() {
    std::array<std::uint16_t, 4096> r{};
    for (std::uint32_t i = 0; i < 4096; ++i) {
        const auto a = std::uint16_t(static_cast<unsigned char>(ALFABETO[i >> 6]));
        const auto b = std::uint16_t(static_cast<unsigned char>(ALFABETO[i & 63]));
        r[i] = std::endian::native == std::endian::little ? std::uint16_t(a | b << 8)
                                                          : std::uint16_t(a << 8 | b);
    }
    return r;
}
constexpr auto PARES = criar_pares();

// Our own loop: QByteArray::toBase64 took twice as long as CPython's encoder on 64 MiB.
QByteArray codificar_base64(const QByteArray& dados) {
    const qsizetype n = dados.size();
    QByteArray texto((n + 2) / 3 * 4, Qt::Uninitialized);
    preferir_paginas_grandes(texto.data(), texto.size());
    char* destino = texto.data();
    const auto* origem = reinterpret_cast<const unsigned char*>(dados.constData());
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3) {
        const std::uint32_t g = std::uint32_t(origem[i]) << 16 | origem[i + 1] << 8 | origem[i + 2];
        const std::uint16_t pares[2] = {PARES[g >> 12], PARES[g & 0xFFF]};
        std::memcpy(destino, pares, sizeof pares);
        destino += 4;
    }
    if (i < n) {
        const std::uint32_t g =
            std::uint32_t(origem[i]) << 16 | (i + 1 < n ? std::uint32_t(origem[i + 1]) << 8 : 0);
        destino[0] = ALFABETO[g >> 18];
        destino[1] = ALFABETO[(g >> 12) & 63];
        destino[2] = i + 1 < n ? ALFABETO[(g >> 6) & 63] : '=';
        destino[3] = '=';
    }
    return texto;
}

}  // namespace torvelina
