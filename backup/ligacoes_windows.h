#pragma once

// Links on Windows in plain Win32, free of Qt (so that Wine can run it in a test).
#include <string>

namespace torvelina::windows {

// Whether `caminho` itself is a reparse point (a symbolic link, a junction, a mount point, or a
// placeholder of a file service), never looking at what it leads to. Any thread.
bool e_ligacao(const std::wstring& caminho);

// Removes `caminho` and everything below it, never entering a reparse point: one is removed
// itself (a junction or a folder link with RemoveDirectoryW, which leaves its target as it is) or
// stays, and what it leads to is never touched. Read-only files are removed too. Whether all of it
// is gone (true when nothing was there). Any thread.
bool apagar_arvore(const std::wstring& caminho);

}  // namespace torvelina::windows
