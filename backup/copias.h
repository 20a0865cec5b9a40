#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace torvelina {

// A copy of the engine's storage kept in PASTA/copias: a folder holding "navegador" (the
// storage's files) and "copia.json" (its record).
struct Copia {
    enum class Tipo {
        Copia,        // taken at a start, before the engine opened the storage
        Substituidos  // the storage a restore replaced, moved aside whole
    };
    QString pasta;    // the copy's folder, absolute
    QDateTime feita;  // when it was made (or, for replaced data, when they were replaced)
    QString versao;   // the program version that made it
    Tipo tipo = Tipo::Copia;
    bool danificada = false;  // holds files the engine found damaged: never offered
    qint64 tamanho = 0;       // bytes of its files

    QString navegador() const;  // the copy's storage files, pasta/navegador
};

// PASTA/copias, where the copies are kept.
QString pasta_copias(const QString& pasta_dados);

// The complete copies under `copias`, newest first. A copy cut off before it was renamed into
// place (a ".parcial" folder), a folder without a readable record or without its files is not
// listed. Nothing is raised: an unreadable folder lists nothing. Any thread.
std::vector<Copia> listar_copias(const QString& copias);

// Writes `copia`'s record into its folder as a whole file. Raises std::runtime_error when it
// cannot be written. Any thread (one writer per copy at a time).
void gravar_registro(const Copia& copia);

// Marks `copia` as holding damaged files, in its record. Raises as `gravar_registro`.
void marcar_danificada(Copia copia);

// A new folder name under `copias` for a copy of `tipo` made at `quando`, free at the time of
// the call: "2026-03-14_08-30-00", with "_substituidos" for replaced data and "_2", "_3"... when
// the name is taken.
QString nome_livre(const QString& copias, const QDateTime& quando, Copia::Tipo tipo);

// The prefix of a copy still being written; such folders are removed at the next start.
inline constexpr char PREFIXO_PARCIAL[] = ".parcial-";

}  // namespace torvelina
