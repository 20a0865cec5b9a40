#include "versions/versoes.h"

#include <QChar>
#include <QList>

namespace torvelina {

std::strong_ordering NumerosVersao::operator<=>(const NumerosVersao& outro) const {
    const size_t n = std::min(partes.size(), outro.partes.size());
    for (size_t i = 0; i < n; ++i) {
        const std::string& a = partes[i];
        const std::string& b = outro.partes[i];
        // Without leading zeros, the longer run is the larger number.
        if (a.size() != b.size()) return a.size() <=> b.size();
        if (const int c = a.compare(b); c != 0) return c <=> 0;
    }
    return partes.size() <=> outro.partes.size();
}

NumerosVersao numeros_versao(const QString& texto) {
    NumerosVersao v;
    std::string atual;
    bool em_numero = false;
    auto fechar = [&] {
        if (!em_numero) return;
        const size_t inicio = atual.find_first_not_of('0');
        v.partes.push_back(inicio == std::string::npos ? "0" : atual.substr(inicio));
        atual.clear();
        em_numero = false;
    };
    // Code points, not UTF-16 units: digits beyond the Basic Multilingual Plane count too.
    for (const char32_t c : texto.toUcs4()) {
        if (v.partes.size() == 4) break;
        if (QChar::isDigit(c)) {
            atual.push_back(char('0' + QChar::digitValue(c)));
            em_numero = true;
        } else {
            fechar();
        }
    }
    if (v.partes.size() < 4) fechar();
    if (v.partes.empty()) v.partes.push_back("0");
    return v;
}

QString texto_de(const json& valor) {
    if (valor.is_string()) return QString::fromStdString(valor.get<std::string>());
    return QString::fromStdString(valor.dump());
}

bool vazio(const json& valor) {
    return valor.is_null() || (valor.is_boolean() && !valor.get<bool>()) ||
           (valor.is_number() && valor == 0) ||
           (valor.is_string() && valor.get_ref<const std::string&>().empty()) ||
           ((valor.is_array() || valor.is_object()) && valor.empty());
}

NumerosVersao numeros_versao(const json& valor) {
    // [] and {} count as empty here too: their text has no digits, so it reads as 0 either way.
    return numeros_versao(vazio(valor) ? QStringLiteral("0") : texto_de(valor));
}

}  // namespace torvelina
