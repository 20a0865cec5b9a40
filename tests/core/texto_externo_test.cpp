#include "core/texto_externo.h"

#include <gtest/gtest.h>

#include "valores_qt_legiveis.h"

namespace torvelina {
namespace {

// Outside texts as our questions show them: what would read as the program's words, or hide
// what the text is, shown by its code; the rest as it came.
TEST(TextoExternoVisivel, CaracteresQueEnganamOLeitorFicamVisiveis) {
    struct Caso {
        const char16_t* texto;
        bool manter_quebras;
        const char16_t* mostrado;
    };
    const std::vector<Caso> casos = {
        {u"https://exemplo.com/relatório?a=1", false, u"https://exemplo.com/relatório?a=1"},
        {u"https://x.com/fatura\u202Efdp.exe", false, u"https://x.com/fatura[U+202E]fdp.exe"},
        {u"x\n\nPermitir apenas o site do banco", false,
         u"x[U+000A][U+000A]Permitir apenas o site do banco"},
        {u"a\r\tb\u0085c\u2028d\u2029e", false, u"a[U+000D][U+0009]b[U+0085]c[U+2028]d[U+2029]e"},
        {u"\u2066\u2067\u2068\u2069\u200E\u200F\u061C\u200B\uFEFF", false,
         u"[U+2066][U+2067][U+2068][U+2069][U+200E][U+200F][U+061C][U+200B][U+FEFF]"},
        {u"\u0001\u007F\uFFFF", false, u"[U+0001][U+007F][U+FFFF]"},
        {u"foto 📷 e\u0301", false, u"foto 📷 e\u0301"},
        {u"Novidades:\n- agenda\u202E mais rápida\r\n", true,
         u"Novidades:\n- agenda[U+202E] mais rápida[U+000D]\n"},
        {u"", false, u""},
    };
    for (const Caso& c : casos) {
        const QString texto = QString::fromUtf16(c.texto);
        EXPECT_EQ(texto_externo_visivel(texto, c.manter_quebras), QString::fromUtf16(c.mostrado))
            << texto.toStdString();
    }
}

}  // namespace
}  // namespace torvelina
