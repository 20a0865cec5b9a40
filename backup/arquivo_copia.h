#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "backup/chave_copias.h"
#include "backup/copias.h"
#include "backup/erros_arquivo_copia.h"
#include "backup/fluxo_cifrado.h"

namespace torvelina {

// A copy file: one file holding a whole copy (its folder: the storage's files and its record),
// encrypted for a place outside the computer (a pen drive, a network folder, the folder a cloud
// service syncs). The program writes it with the public key it keeps (ChaveCopias); only the
// recovery code reads it, on any computer and any system.

// How a copy file's name ends.
inline constexpr char EXTENSAO_ARQUIVO_COPIA[] = ".torvelina-copia";

// What an opened copy file says of its copy.
struct InfoArquivoCopia {
    QDateTime feita;             // when the copy was made, local time
    QString versao;              // the program version that made it
    qint64 bytes = 0;            // bytes of the files of its folder (storage and record)
    qint64 arquivos = 0;         // how many they are
    qint64 tamanho_arquivo = 0;  // bytes the copy file takes
};

// Writes the copy in the folder `copia.pasta` as the copy file `arquivo` (which must not exist;
// its folder must), encrypted for `chave`, whole or not at all: into a partial file beside it
// (PREFIXO_PARCIAL and the name), forced to the disk, read back from the disk and checked
// (decrypted with its file key and compared with what was written), and only then renamed into
// place, the folder forced to the disk. Returns the file's size. Raises std::runtime_error in
// Portuguese when it cannot be written ("disco cheio" when the place is full), read back
// (CopiaGravadaNaoConfere) or renamed (`arquivo` exists): the partial file is then removed and
// nothing is listed. A power cut may leave a partial file, never listed and removed by
// `remover_arquivos_parciais`. `gravados`, when given, is called after each piece written with the
// bytes written so far. Any thread, one writer per folder at a time.
qint64 gravar_arquivo_copia(const Copia& copia, const QString& arquivo, const ChaveCopias& chave,
                            const std::function<void(qint64)>& gravados = {});

// The header of the copy file `arquivo`, read without the code: when its copy was made, its size,
// the public key it was written for (to tell the files of the present code from those of an
// earlier one), with the file's whole size checked. Raises as `ler_cabecalho_cifrado`, and
// std::runtime_error when the file cannot be read. Any thread.
CabecalhoCopia ler_cabecalho_copia(const QString& arquivo);

// A copy file opened with its recovery code, its first record read and authenticated.
class ArquivoCopiaAberto {
  public:
    // Opens `arquivo` with `codigo` as the person typed it. Raises CodigoDigitadoErrado,
    // CodigoNaoAbreCopia, NaoEArquivoCopia, ArquivoCopiaIncompleto, ArquivoCopiaDanificado,
    // ArquivoCopiaMaisNovo, and std::runtime_error when the file cannot be read or the key not
    // derived (memory short). Takes about a second (the key's derivation). Any thread.
    ArquivoCopiaAberto(const QString& arquivo, const QString& codigo);
    ~ArquivoCopiaAberto();
    ArquivoCopiaAberto(const ArquivoCopiaAberto&) = delete;
    ArquivoCopiaAberto& operator=(const ArquivoCopiaAberto&) = delete;

    const InfoArquivoCopia& info() const { return info_; }

    // Extracts the copy into the new folder `destino` (its parent must exist; it is made here,
    // readable by this user alone): the copy's folder as it was written ("copia.json" and
    // "navegador/"), every file forced to the disk, for the caller to rename into place. The whole
    // file is read and authenticated on the way; on any failure `destino` is removed and nothing
    // else was touched. Raises ArquivoCopiaDanificado (a byte changed since it was opened, or
    // content that breaks the archive's rules: a path out of the folder, a name twice...),
    // ArquivoCopiaIncompleto, std::runtime_error when `destino` exists or cannot be written
    // (disk full: checked against the record's size first). Any thread, one at a time.
    void extrair(const QString& destino) const;

  private:
    QString arquivo_;
    CabecalhoCopia cabecalho_;
    std::unique_ptr<ChaveArquivo> chave_;
    InfoArquivoCopia info_;
};

// The copy files in the folder `pasta` (names ending in EXTENSAO_ARQUIVO_COPIA, partial files
// left out), by name. Never raises: an unreadable folder lists nothing. Any thread.
QStringList listar_arquivos_copia(const QString& pasta);

// Removes the partial files a cut-off writing left in `pasta`. Silent when it cannot. Any thread,
// while no copy file is being written there.
void remover_arquivos_parciais(const QString& pasta);

}  // namespace torvelina
