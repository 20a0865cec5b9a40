#pragma once

#include <QString>
#include <compare>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace torvelina {

using json = nlohmann::ordered_json;

// One to four non-negative integers of any size, compared element by element from the left;
// a proper prefix is the smaller.
struct NumerosVersao {
    // Each number in decimal ASCII without leading zeros ("0" for zero), so any size compares.
    std::vector<std::string> partes;

    std::strong_ordering operator<=>(const NumerosVersao& outro) const;
    bool operator==(const NumerosVersao& outro) const = default;
};

// The digits of every script count, each read by its value; only the first four runs of digits
// count, and text without digits gives the single number 0.
NumerosVersao numeros_versao(const QString& texto);
// The "empty" values: absent (a null value), false, zero, "", [] and {}. Never fails.
bool vazio(const json& valor);

// Empty values count as "0"; other values are read in text form.
NumerosVersao numeros_versao(const json& valor);

// A JSON value in the text form the version rules read: strings as they are, others dumped.
QString texto_de(const json& valor);

}  // namespace torvelina
