#pragma once

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

namespace torvelina {

// Whether a folder directly inside the engine's storage is one the engine rebuilds by itself
// (its caches), and so is neither copied nor counted. Any thread.
bool refeita_pelo_motor(const QString& nome);

// The files matching `nomes` (wildcards) in the folders below the engine's storage `navegador`,
// links followed, its caches left out: the databases' own files, none from the storage's top.
// Any thread.
QStringList arquivos_dos_bancos(const QString& navegador, const QStringList& nomes);

// What a copy's files come to: bytes and number of regular files.
struct Medida {
    qint64 bytes = 0;
    qint64 arquivos = 0;
    bool operator==(const Medida&) const = default;
};

// The regular files below `pasta`, links followed, the engine's caches at its top left out (a
// link that leads nowhere counts nothing); zero when it does not exist. Any thread.
Medida medir_arvore(const QString& pasta);

// Bytes in the regular files below `pasta`, as `medir_arvore`. Any thread.
qint64 tamanho_arvore(const QString& pasta);

// Copies the regular files and folders below `origem` into `destino` (made here, must not exist),
// the engine's caches at the top of `origem` left out. A link (a symbolic link, a junction) is
// followed: what it leads to is copied as files and folders; special files are skipped. The
// copies are written, not yet forced to the disk: `forcar_arvore_ao_disco` does that. Raises
// std::runtime_error naming the file that could not be read or written, or the link that leads
// nowhere. Any thread.
void copiar_arvore(const QString& origem, const QString& destino);

// Calls `f` with each regular file below `pasta` that `copiar_arvore` copies, by its path
// relative to `pasta` ('/' between folders) and its information. Any thread.
void percorrer_arquivos(const QString& pasta,
                        const std::function<void(const QString&, const QFileInfo&)>& f);

// Calls `f` with each folder and regular file below `pasta` that `copiar_arvore` copies, by its
// path relative to `pasta` ('/' between folders, parents before what they hold) and its
// information. Raises as `copiar_arvore` for a link that leads nowhere. Any thread.
void percorrer_copiaveis(const QString& pasta,
                         const std::function<void(const QString&, const QFileInfo&)>& f);

// Forces every file and folder below `pasta`, `pasta` included, to the disk. Raises as
// `forcar_ao_disco`. Any thread.
void forcar_arvore_ao_disco(const QString& pasta);

// Makes `pasta` readable by this user alone (mode 0700 where the system has modes; on Windows
// the per-user folder it lies in already is). Silent on failure. Any thread.
void so_do_usuario(const QString& pasta);

}  // namespace torvelina
