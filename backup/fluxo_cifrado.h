#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <array>
#include <functional>
#include <memory>

#include "backup/chave_copias.h"
#include "backup/erros_arquivo_copia.h"

namespace torvelina {

// The encryption of a copy file. A header in clear, guarded by its own checksum (what the file
// is, its format, the key derivation's salt and limits, the public key it was written for, its
// own random key sealed to that public key, when the copy was made and how many bytes it holds),
// then the content in messages of BLOCO_CIFRADO bytes (the last shorter), each authenticated in
// its order by libsodium's secretstream, the first bound to the whole header, the last marked as
// the end. So a changed byte anywhere, a missing or moved message, a cut end or bytes added are
// all refused; the writer needs only the public key, the reader needs the recovery code.
inline constexpr qint64 BLOCO_CIFRADO = 64 * 1024;

// Reads the next bytes of a file into a buffer: how many were read (fewer only at its end), or
// raises std::runtime_error.
using LerBytes = std::function<qint64(char* buffer, qint64 n)>;
// Writes bytes whole, or raises std::runtime_error.
using EscreverBytes = std::function<void(QByteArrayView bytes)>;

// What a copy file's header says, readable without the code.
struct CabecalhoCopia {
    QByteArray bytes;            // the header as it is in the file
    QDateTime feita;             // when the copy was made, local time
    qint64 conteudo = 0;         // bytes of content inside the encryption
    qint64 tamanho_arquivo = 0;  // bytes the whole file has
    QByteArray chave_publica;    // the place's key it was written for (ChaveCopias::publica)
    QByteArray sal;
    LimitesDerivacao limites;
    QByteArray chave_selada;
    QByteArray inicio_fluxo;
};

// The random key of one file's content, erased from memory when it goes.
struct ChaveArquivo {
    std::array<unsigned char, 32> bytes{};
    ChaveArquivo() = default;
    ChaveArquivo(const ChaveArquivo&) = delete;
    ChaveArquivo& operator=(const ChaveArquivo&) = delete;
    ~ChaveArquivo();
};

// Reads and checks the header of a copy file of `tamanho_arquivo` bytes from its start through
// `ler`. Raises NaoEArquivoCopia (it does not start as a copy file does), ArquivoCopiaIncompleto
// (the file is shorter than its header says: its writing or its transfer was cut off),
// ArquivoCopiaDanificado (the header's checksum fails, its values are impossible, or the file is
// longer), ArquivoCopiaMaisNovo (a later format); what `ler` raises goes through. Any thread.
CabecalhoCopia ler_cabecalho_cifrado(const LerBytes& ler, qint64 tamanho_arquivo);

// Opens the file key of `cabecalho` with the recovery code as typed. Raises CodigoDigitadoErrado,
// CodigoNaoAbreCopia (a well-typed code that is not this file's), ArquivoCopiaDanificado (the
// sealed key was altered), std::runtime_error when the derivation cannot run (memory short).
// Takes the derivation's time (about a second with the program's limits). Any thread.
void abrir_chave_arquivo(const CabecalhoCopia& cabecalho, const QString& codigo,
                         ChaveArquivo& chave);

// Writes a copy file's header and content through `escrever`, encrypted for `chave` with a new
// random file key: exactly `conteudo` bytes must be given to `escrever` before `terminar`.
// Raises std::runtime_error when more or fewer are given; what `escrever` raises goes through.
// One thread at a time.
class CifradorCopia {
  public:
    CifradorCopia(EscreverBytes escrever, const ChaveCopias& chave, const QDateTime& feita,
                  qint64 conteudo);
    ~CifradorCopia();
    void escrever(QByteArrayView bytes);
    void terminar();
    // The file's key and header, to read back what was written without the code.
    const ChaveArquivo& chave_arquivo() const;
    const QByteArray& cabecalho() const;

  private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

// Reads the content of a copy file whose header `cabecalho` was read through `ler`, with its
// file key. `ler` fills `buffer` with the next `n` bytes of content, fewer only at its end;
// `conferir_fim` then checks that nothing follows the end. Raises ArquivoCopiaDanificado (a
// message fails its authentication, or bytes follow the end), ArquivoCopiaIncompleto (the file
// ends before the last message); what `ler` raises goes through. One thread at a time.
class DecifradorCopia {
  public:
    DecifradorCopia(LerBytes ler, const CabecalhoCopia& cabecalho, const ChaveArquivo& chave);
    ~DecifradorCopia();
    qint64 ler(char* buffer, qint64 n);
    void conferir_fim();

  private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

}  // namespace torvelina
