#pragma once

#include <QString>

namespace torvelina {

// Whether `c` is a character a reader does not see as such: controls (line breaks and tabs
// included), formatting and bidirectional controls (U+202E makes "fdp.exe" read as a PDF), line
// and paragraph separators, lone surrogates, non-characters. Never fails; any thread.
bool caractere_invisivel(char32_t c);

// A text from outside (the page, a server, a file name) as our own questions show it, so that
// it cannot pass for the program's words: each invisible character (caractere_invisivel) shown
// by its code, as "[U+202E]"; with `manter_quebras`, line breaks ("\n") stay as they are (a text
// of several lines, such as release notes). Never fails; any thread.
QString texto_externo_visivel(const QString& texto, bool manter_quebras = false);

}  // namespace torvelina
