// Base64 text as the page may send it: as one text, as the ASCII pieces of a long content, and as
// any UTF-16 text. Every form must decode as the rules read one character at a time.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "bridge/base64.h"
#include "exigir.h"

using namespace torvelina;

namespace {

std::optional<QByteArray> tentar(const std::function<QByteArray()>& decodificar) {
    try {
        return decodificar();
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

// The decoding rules, one character at a time and nothing else: the reference the fast decoder
// must match.
template <class Char>
std::optional<QByteArray> referencia(const Char* texto, std::size_t n) {
    using U = std::make_unsigned_t<Char>;
    static const char alfabeto[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < n; ++i)
        if (U(texto[i]) >= 128) return std::nullopt;
    QByteArray saida;
    int posicao = 0, enchimentos = 0;
    std::uint32_t grupo = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = char(U(texto[i]));
        if (c == '=') {
            if (posicao >= 2 && posicao + ++enchimentos >= 4) {
                posicao = 0;
                break;
            }
            continue;
        }
        const char* onde = c ? std::strchr(alfabeto, c) : nullptr;
        if (!onde) continue;
        enchimentos = 0;
        grupo = grupo << 6 | std::uint32_t(onde - alfabeto);
        if (posicao >= 1) saida += char(grupo >> (2 * (3 - posicao)));
        posicao = (posicao + 1) % 4;
    }
    if (posicao != 0) return std::nullopt;
    return saida;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    const auto esperado = referencia(bytes.data(), tamanho);
    EXIGIR(tentar([&] { return decodificar_base64(bytes); }) == esperado);
    const QString latin1 = QString::fromLatin1(bytes);
    EXIGIR(tentar([&] { return decodificar_base64(QStringView(latin1)); }) == esperado);

    // The same bytes as UTF-16 units, lone surrogates and all.
    std::u16string utf16(tamanho / 2, u'\0');
    std::memcpy(utf16.data(), dados, utf16.size() * 2);
    EXIGIR(tentar([&] { return decodificar_base64(QStringView(utf16)); }) ==
           referencia(utf16.data(), utf16.size()));

    // Any bytes survive the way to the page and back.
    const QByteArray original = bytes.toByteArray();
    const QByteArray texto = codificar_base64(original);
    EXIGIR(texto == original.toBase64());
    EXIGIR(decodificar_base64(QByteArrayView(texto)) == original);
    return 0;
}
