#pragma once

#include <QString>

namespace torvelina {

// The longest file name, in UTF-8 bytes, that the rule gives: every system we run on accepts 255,
// and the web engine writes a download under its name with a suffix first (".download", 9 bytes,
// measured with Qt WebEngine 6.4; Chromium's own ".crdownload" is 11), so a longer name fails.
inline constexpr qsizetype MAXIMO_BYTES_NOME = 255 - 11;

// One plain file name, valid on Windows, macOS and Linux alike, made of a name that came from
// outside (the page, a server): only its last component in any system's form (after the last "/"
// or "\", without a drive letter), without control, formatting or bidirectional characters,
// without the characters Windows forbids (":" included, so no alternate stream), without leading
// dots or spaces and trailing dots or spaces, with a Windows device name (CON, NUL, COM1…)
// prefixed by "_", in Unicode's composed form and at most MAXIMO_BYTES_NOME bytes, its extension
// kept when it is cut. When nothing is left, "arquivo". Never fails; any thread.
QString nome_arquivo_simples(const QString& proposto);

// `nome` (a plain name) numbered for the `n`th try at a free name: "nome (n).ext", cut as
// nome_arquivo_simples cuts, so it stays within MAXIMO_BYTES_NOME. `n` 0 gives `nome` itself.
// Never fails; any thread.
QString nome_arquivo_numerado(const QString& nome, int n);

// Whether opening a file of this name may run a program on Windows, macOS or Linux: executables,
// scripts, installers and packages, shortcuts, desktop entries, disk images. Judged by its
// extension, whatever its letter case. Never fails; any thread.
bool executa_programa(const QString& nome);

}  // namespace torvelina
