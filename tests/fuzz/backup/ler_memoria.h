#pragma once

#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

// Reads a fuzz input from its start as a file would be read: the next bytes asked for, fewer only
// at its end.
inline std::function<qint64(char*, qint64)> ler_memoria(const std::uint8_t* dados,
                                                        std::size_t tamanho) {
    auto lido = std::make_shared<std::size_t>(0);
    return [=](char* buffer, qint64 n) {
        const auto k = std::min<std::size_t>(static_cast<std::size_t>(n), tamanho - *lido);
        if (k > 0) std::memcpy(buffer, dados + *lido, k);
        *lido += k;
        return static_cast<qint64>(k);
    };
}
