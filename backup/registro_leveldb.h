#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <cstdint>
#include <functional>

namespace torvelina {

// The size of the blocks a log of the engine's databases is written in.
inline constexpr qint64 BLOCO_DO_LOG = 32 * 1024;

// How a log of the engine's databases (LevelDB's append-only ".log") reads. Its records lie in
// blocks of BLOCO_DO_LOG bytes, each with a 7-byte header (a masked CRC32C of its type and
// data, a length, a type); an entry is one whole record, or a first, middle and last fragments.
// A block's tail of fewer than 7 bytes is left to zeros and skipped; a header of zeros (type and
// length zero) means the rest of the block is padding, which the engine skips without a word:
// the writer leaves such space, and so does the filling of a log to its block's end at start.
struct LeituraRegistro {
    // The end of the last whole entry, and of the padding or block's tail after it: where the log
    // can be cut so that what the engine writes after it is read. Nothing from here to the end
    // of the bytes read is an entry the engine reads; the size of those bytes when all is whole.
    qint64 inteiro = 0;
    // What lies from `inteiro` on is only what a write cut off (by a power cut, or by the end of
    // the bytes read while the engine was writing) leaves: an entry whose records end with the
    // bytes, the last one shorter than its header says, or a header cut off. False when bytes
    // there cannot be read (a wrong sum, type or length, a fragment out of its entry, bytes
    // after a padding's header): damage, those bytes lost.
    bool so_rasgado = true;
};

// Reads the bytes of a log (the whole file, or the part of it read so far) as the engine reads
// them, calling `entrada` for each whole entry in order with its data (its fragments joined) and
// the offset just past its last record. A record that cannot be read makes the engine drop the
// rest of its block and the entry it was in, and reading goes on in the next block, here too.
// Pure, never raises (what `entrada` raises passes through); any thread.
LeituraRegistro percorrer_registro_leveldb(
    QByteArrayView log, const std::function<void(QByteArrayView dados, qint64 fim)>& entrada);

// `percorrer_registro_leveldb` without looking at the entries: where a log can be cut, and
// whether what follows is only a write cut off. Pure, any thread.
LeituraRegistro ler_registro_leveldb(QByteArrayView log);

// The masked CRC32C a record's header holds, of its type byte and data (`tipo_e_dados`). Pure.
std::uint32_t soma_do_registro_leveldb(QByteArrayView tipo_e_dados);

}  // namespace torvelina
