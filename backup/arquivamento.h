#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace torvelina {

// The archive a copy file carries inside its encryption: a folder's tree as a sequence of
// entries, folders and regular files only, each by its path relative to the folder ('/' between
// names, UTF-8), a file's bytes right after its entry, and an end mark. Names are the ones every
// system can hold, so nothing in an archive depends on the system that wrote it.

// An archive whose content breaks its rules; its description says which, in Portuguese.
struct ArquivamentoInvalido : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Why `caminho` cannot be an entry's path (absolute, with "." or "..", an empty name, a name
// Windows or macOS cannot hold, too long), or null when it can. Pure.
std::optional<QString> caminho_invalido(const QString& caminho);

struct EntradaArquivamento {
    QString caminho;
    bool pasta = false;
    qint64 tamanho = 0;  // a file's bytes
};

// The folders and regular files below `raiz`, each folder before what it holds, in name order;
// links and special files are left out. Raises std::runtime_error when a name cannot be carried
// (`caminho_invalido`) or a folder cannot be read. Any thread.
std::vector<EntradaArquivamento> planejar_arquivamento(const QString& raiz);

// Bytes the archive of `entradas` takes. Pure.
qint64 tamanho_arquivamento(const std::vector<EntradaArquivamento>& entradas);

// Writes the archive of `entradas` (as `planejar_arquivamento` gave them for `raiz`), the files'
// bytes read from below `raiz`, in pieces through `escrever`. Raises std::runtime_error when a
// file cannot be read or no longer has the size planned; whatever `escrever` raises goes through.
// Any thread.
void escrever_arquivamento(const QString& raiz, const std::vector<EntradaArquivamento>& entradas,
                           const std::function<void(QByteArrayView)>& escrever);

// Where an archive being read goes, entry by entry: a folder; a file begins (its size); the
// current file's bytes, in order and in pieces.
struct DestinoArquivamento {
    std::function<void(const QString& caminho)> pasta;
    std::function<void(const QString& caminho, qint64 tamanho)> arquivo;
    std::function<void(QByteArrayView bytes)> dados;
};

// Reads an archive up to its end mark from `ler` (fills the buffer it is given with the next
// bytes and returns how many, fewer only at the end) and hands each entry to `destino` once it
// is checked: a path that `caminho_invalido` refuses, one already given (names compared as
// Windows and macOS compare them: letter case and Unicode forms aside), a file or folder whose
// folder was not given before, an unknown kind of entry, an end before the end mark or more than
// a million entries raise ArquivamentoInvalido. What `ler` or `destino` raise goes through. Any
// thread.
void ler_arquivamento(const std::function<qint64(char*, qint64)>& ler,
                      const DestinoArquivamento& destino);

// The destination that writes an archive's folders and files below `pasta` (which exists and is
// empty), each file made new (never through an existing name or link). Raises
// std::runtime_error when a folder or file cannot be made or written ("disco cheio" when the
// disk is full). Use from one thread.
DestinoArquivamento extrair_em(const QString& pasta);

}  // namespace torvelina
