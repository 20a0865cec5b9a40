/*
 * Pins the nesting bound of ler_json_externo from both sides. Texts built to an exact depth must
 * read as json::parse reads them at PROFUNDIDADE_MAXIMA_JSON, and must raise the depth error one
 * level further. Malformed text within the bound must still raise json::parse_error, so the two
 * kinds of failure stay distinguishable.
 */
#include "versions/json_externo.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace torvelina {
namespace {

// `niveis` arrays or objects, one inside the other, around the number 1.
std::string aninhado(int niveis, bool objetos = false) {
    // With niveis 2 and objetos true this gives {"a":{"a":1}}. It holds no spaces, so dump() can
    // be expected to return the very same text.
    std::string texto;
    for (int i = 0; i < niveis; ++i) texto += objetos ? "{\"a\":" : "[";
    texto += "1";
    for (int i = 0; i < niveis; ++i) texto += objetos ? "}" : "]";
    return texto;
}

TEST(JsonExterno, AteOLimiteDeNiveisLeComoOParserComum) {
    for (const bool objetos : {false, true}) {
        const std::string texto = aninhado(PROFUNDIDADE_MAXIMA_JSON, objetos);
        const json valor = ler_json_externo(texto);
        EXPECT_EQ(valor, json::parse(texto));
        EXPECT_EQ(valor.dump(), texto);
    }
    EXPECT_EQ(ler_json_externo(R"({"versao": "1.5.0", "b": [1, {"c": null}]})"),
              json::parse(R"({"versao": "1.5.0", "b": [1, {"c": null}]})"));
}

TEST(JsonExterno, MaisFundoQueOLimiteFalhaSemMontarOValor) {
    const std::string casos[] = {
        aninhado(PROFUNDIDADE_MAXIMA_JSON + 1),
        aninhado(PROFUNDIDADE_MAXIMA_JSON + 1, true),
        // 200 KB nested 100,000 deep: serializing it would overflow the stack.
        "{\"versao\": " + aninhado(100000) + "}",
        // Unclosed: refused as soon as the bound is passed, before the text's end.
        std::string(100000, '['),
    };
    for (const std::string& texto : casos) {
        SCOPED_TRACE(texto.substr(0, 20));
        try {
            ler_json_externo(texto);
            ADD_FAILURE() << "aceito";
        } catch (const json::parse_error&) {
            ADD_FAILURE() << "recusado como JSON inválido, não pela profundidade";
        } catch (const std::runtime_error& e) {
            // The message is compared whole, so a change to its wording or to the number in it
            // must be repeated here.
            EXPECT_STREQ(e.what(), "o JSON passa de 64 níveis aninhados");
        }
    }
}

TEST(JsonExterno, TextoQueNaoEJsonFalhaComoAntes) {
    for (const char* texto : {"", "{", "[1,]", "{\"a\": \"\xff\"}", "1 2"})
        EXPECT_THROW(ler_json_externo(texto), json::parse_error) << texto;
}

}  // namespace
}  // namespace torvelina
