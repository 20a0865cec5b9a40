#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "versions/versoes.h"

namespace torvelina {

// The version record, ARQ_INFO: a JSON object whose "html" is the installed page's version.
// Reads and writes are serialized within the program.

// The record as an object; a missing, unreadable, non-UTF-8, non-JSON or non-object file, or one
// nested deeper than PROFUNDIDADE_MAXIMA_JSON, reads as an empty object. Never fails.
json ler_info();

// Writes `info` as the whole record: key order kept, non-ASCII as UTF-8, the system's line
// breaks, no final line break. PASTA is created when missing. The file is written beside the
// record and renamed over it, so a crash or a full disk never leaves half a record.
void gravar_info(const json& info);

// Reads the record, sets "html" (keeping its place, or appending it) and writes it back, as one
// step that no other read or write of the record can interleave with.
void definir_versao_html(const QString& versao);

// The record's "html", or "0" when the record has none. Never fails.
json versao_html_registrada();

// The effective version of a program `programa` whose record holds `html` (the record's value;
// empty ones count as "0"): whichever is greater, `programa` on a tie. Never fails; any thread.
QString versao_efetiva(const QString& programa, const json& html);

// The effective version: versao_efetiva of VERSAO and the record's "html".
QString versao_atual();

#if defined(Q_OS_WIN)
inline constexpr std::string_view QUEBRA_DE_LINHA = "\r\n";
#else
inline constexpr std::string_view QUEBRA_DE_LINHA = "\n";
#endif

// The record's text for `info` as gravar_info writes it, with `quebra` between lines.
std::string texto_info(const json& info, std::string_view quebra = QUEBRA_DE_LINHA);

}  // namespace torvelina
