#include "versions/json_externo.h"

#include <stdexcept>
#include <string>

namespace torvelina {

json ler_json_externo(std::string_view texto) {
    // The parser itself keeps no recursion; raising from its callback stops it before a value
    // deeper than the bound exists. `profundidade` counts the arrays and objects around the one
    // starting.
    const json::parser_callback_t limite = [](int profundidade, json::parse_event_t evento, json&) {
        if ((evento == json::parse_event_t::object_start ||
             evento == json::parse_event_t::array_start) &&
            profundidade >= PROFUNDIDADE_MAXIMA_JSON)
            throw std::runtime_error("o JSON passa de " + std::to_string(PROFUNDIDADE_MAXIMA_JSON) +
                                     " níveis aninhados");
        return true;
    };
    return json::parse(texto.begin(), texto.end(), limite);
}

}  // namespace torvelina
