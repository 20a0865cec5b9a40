#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <map>
#include <optional>
#include <stop_token>
#include <vector>

#include "backup/copias.h"

namespace torvelina {

// A table file of the engine's databases ("*.ldb", "*.sst"): written once and never changed,
// only deleted. Its size and birth time tell whether a file found later under its name is still
// the same file (a database made anew starts its file names over).
struct Tabela {
    qint64 tamanho = 0;
    QDateTime nascimento;
    bool operator==(const Tabela&) const = default;
};

// What a copy held when it was made, kept in its "somas.json": the BLAKE2b-256 sum (hex) of each
// of its storage files, by path relative to the storage ('/' between folders), and the table
// files of the storage copied as they were then.
struct SomasCopia {
    std::map<QString, QByteArray> arquivos;
    std::map<QString, Tabela> tabelas;
};

// Whether the relative path `relativo` names a table file. Pure.
bool e_tabela(const QString& relativo);

// BLAKE2b-256 of `dados`, in hex. Raises std::runtime_error when libsodium cannot start. Any
// thread.
QByteArray somar_bytes(QByteArrayView dados);

// BLAKE2b-256 of a file's bytes, in hex. Raises std::runtime_error naming the file when it cannot
// be read. With `parar` requested it stops early and returns nothing. Any thread.
QByteArray somar_arquivo(const QString& caminho, std::stop_token parar = {});

// The sums of the files below `pasta` that `copiar_arvore` copies. Raises as `somar_arquivo`.
// Any thread.
std::map<QString, QByteArray> somar_arvore(const QString& pasta, std::stop_token parar = {});

// The table files below the storage `navegador` with their size and birth time, those whose
// system gives no birth time left out. Any thread.
std::map<QString, Tabela> tabelas_de(const QString& navegador);

// Writes `somas` as "somas.json" into the copy folder `pasta`, forced to the disk, and returns
// the sum of its bytes (hex) for the copy's record. Raises std::runtime_error when it cannot be
// written. Any thread.
QString gravar_somas(const QString& pasta, const SomasCopia& somas);

// `copia`'s sums when its record has them and its "somas.json" is still what the record says;
// null otherwise (a record of an earlier version, or a sums file damaged or gone). Never raises.
// Any thread.
std::optional<SomasCopia> ler_somas(const Copia& copia);

// The sums of the newest copy in `copias` (newest first; copies, not replaced data) whose sums
// can be read (`ler_somas`): what the storage's table files are compared with at start. Null when
// none has. Never raises. Any thread.
std::optional<SomasCopia> somas_da_copia_mais_nova(const std::vector<Copia>& copias);

// `conferir_copia`, then, for a copy whose record has sums, its content: Danificada when its
// sums file or any file's bytes are not what they were when it was made, or files are missing or
// added. A record of an earlier version is checked as `conferir_copia` checks it. Reads every
// file of the copy. With `parar` requested it stops early and its answer means nothing. Never
// raises. Any thread.
SituacaoCopia conferir_conteudo(const Copia& copia, std::stop_token parar = {});

// The copy to offer after damage was found, among `copias` (newest first, without this run's
// copy): `copia_a_oferecer`'s choice with its content checked; a copy found damaged by its
// content is marked so (when its record can be written) and the next one is tried. Null when
// none is left. Holding the data folder's lock. Any thread.
std::optional<Copia> oferta_conferida(std::vector<Copia> copias);

}  // namespace torvelina
