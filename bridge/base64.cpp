#include "bridge/base64.h"

#include <array>
#include <stdexcept>
#include <string>

namespace torvelina {

// Our own decoder: no library skips foreign characters yet stops at the first complete padding
// and refuses non-ASCII text, which is how the page's payloads have always been read.

namespace {

constexpr unsigned char FORA = 0xFF;  // not in the alphabet

constexpr std::array<unsigned char, 128> tabela_alfabeto() {
    std::array<unsigned char, 128> t{};
    for (auto& v : t) v = FORA;
    constexpr char alfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (unsigned i = 0; i < 64; ++i) t[static_cast<unsigned char>(alfabeto[i])] = i;
    return t;
}
constexpr auto ALFABETO = tabela_alfabeto();

template <class Char>
QByteArray decodificar(const Char* texto, qsizetype n) {
    QByteArray saida(n / 4 * 3 + 3, Qt::Uninitialized);
    auto* destino = reinterpret_cast<unsigned char*>(saida.data());
    qsizetype i = 0;
    int posicao = 0;  // characters of the current group of four already read
    int enchimentos = 0;
    unsigned resto = 0;
    while (i < n) {
        // Fast path: four alphabet characters at the start of a group.
        if (posicao == 0) {
            while (i + 4 <= n) {
                const auto c0 = static_cast<std::make_unsigned_t<Char>>(texto[i]);
                const auto c1 = static_cast<std::make_unsigned_t<Char>>(texto[i + 1]);
                const auto c2 = static_cast<std::make_unsigned_t<Char>>(texto[i + 2]);
                const auto c3 = static_cast<std::make_unsigned_t<Char>>(texto[i + 3]);
                if ((c0 | c1 | c2 | c3) >= 128) break;
                const unsigned v0 = ALFABETO[c0], v1 = ALFABETO[c1], v2 = ALFABETO[c2],
                               v3 = ALFABETO[c3];
                if ((v0 | v1 | v2 | v3) >= 64) break;
                const unsigned grupo = v0 << 18 | v1 << 12 | v2 << 6 | v3;
                destino[0] = static_cast<unsigned char>(grupo >> 16);
                destino[1] = static_cast<unsigned char>(grupo >> 8);
                destino[2] = static_cast<unsigned char>(grupo);
                destino += 3;
                i += 4;
            }
            if (i >= n) break;
        }
        const auto c = static_cast<std::make_unsigned_t<Char>>(texto[i++]);
        if (c >= 128)
            throw std::runtime_error("o conteúdo em base64 tem um caractere fora do ASCII");
        if (c == '=') {
            // Padding counts only after two or three data characters of a group; once it
            // completes the group, the rest of the text is ignored.
            if (posicao >= 2 && posicao + ++enchimentos >= 4) {
                posicao = 0;
                break;
            }
            continue;
        }
        const unsigned v = ALFABETO[c];
        if (v >= 64) continue;
        enchimentos = 0;
        switch (posicao) {
            case 0:
                resto = v;
                posicao = 1;
                break;
            case 1:
                *destino++ = static_cast<unsigned char>(resto << 2 | v >> 4);
                resto = v & 0x0F;
                posicao = 2;
                break;
            case 2:
                *destino++ = static_cast<unsigned char>(resto << 4 | v >> 2);
                resto = v & 0x03;
                posicao = 3;
                break;
            default:
                *destino++ = static_cast<unsigned char>(resto << 6 | v);
                posicao = 0;
                break;
        }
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

QString codificar_base64(const QByteArray& dados) {
    return QString::fromLatin1(dados.toBase64());
}

}  // namespace torvelina
