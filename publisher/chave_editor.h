#pragma once

#include <QByteArray>
#include <QString>
#include <array>

namespace torvelina {

// The names `chave` gives the publisher's two files.
inline constexpr char NOME_CHAVE_SECRETA[] = "chave-editor.pem";
inline constexpr char NOME_CHAVE_PUBLICA[] = "chave-publica.txt";

// The publisher's Ed25519 key pair, whose signature of a page the program demands when built with
// CHAVE_PUBLICA_PAGINA. The secret key file is OpenSSL's PEM form (PKCS #8, what "openssl genpkey
// -algorithm ed25519" writes), so a key made either way serves both. The secret is wiped from
// memory when the object goes. Any thread.
class ChaveEditor {
  public:
    // A new pair from the system's random source. Raises std::runtime_error when the signature
    // library cannot start.
    static ChaveEditor nova();
    // The pair whose secret key is in the file `arquivo`. Raises std::runtime_error, in
    // Portuguese and naming the file, when it cannot be read or holds no Ed25519 secret key in
    // that form (a public key, an encrypted key or a key of another kind is named as such).
    static ChaveEditor ler(const QString& arquivo);

    ChaveEditor(const ChaveEditor&) = delete;
    ChaveEditor& operator=(const ChaveEditor&) = delete;
    ChaveEditor(ChaveEditor&& outra) noexcept;
    ~ChaveEditor();

    // The detached signature of `dados`, 64 bytes.
    QByteArray assinar(const QByteArray& dados) const;
    // The public key's 32 bytes in standard base64: what CHAVE_PUBLICA_PAGINA takes.
    QString publica_base64() const;
    // The secret key file's contents.
    QByteArray pem_secreto() const;

  private:
    ChaveEditor() = default;
    std::array<unsigned char, 32> publica_{};
    std::array<unsigned char, 64> secreta_{};  // libsodium's form: the seed, then the public key
};

// The public key the clients carry, given as its base64 text or as a file that holds it (the
// NOME_CHAVE_PUBLICA that criar_chaves writes). Returns the base64. Raises std::runtime_error,
// in Portuguese, naming what was given instead: the secret key, a file or a text that is no
// public key. Any thread.
QString ler_chave_publica(const QString& texto_ou_arquivo);

// Makes a new key pair in `pasta` (created, readable by its owner alone, when missing): the secret
// key in NOME_CHAVE_SECRETA, readable by its owner alone, and the public key's base64 in
// NOME_CHAVE_PUBLICA. Neither file is ever replaced: when either is there, or `pasta` lies inside
// a git working tree (from where the secret would reach the code host), it raises before
// anything is written. Returns the public key's base64. Raises std::runtime_error in Portuguese,
// leaving no file of the pair behind. Any thread.
QString criar_chaves(const QString& pasta);

// The folder of the git working tree that holds `caminho` (a ".git" in it or above it), or ""
// when there is none.
QString repositorio_git(const QString& caminho);

}  // namespace torvelina
