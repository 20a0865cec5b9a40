#include "publisher/chave_editor.h"

#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "publisher/arquivo_novo.h"
#include "publisher/motivo_arquivo.h"

namespace torvelina {

namespace {

// The DER of an Ed25519 private key in PKCS #8 (RFC 8410) up to its 32-byte seed: the whole form
// is this prefix and the seed, so it is written and read here rather than through a library
// that Windows and macOS builds would have to carry for this alone.
constexpr unsigned char PREFIXO_PKCS8[] = {0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06,
                                           0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20};
constexpr char INICIO_PEM[] = "-----BEGIN PRIVATE KEY-----";
constexpr char FIM_PEM[] = "-----END PRIVATE KEY-----";

void iniciar_sodium() {
    if (sodium_init() < 0)
        throw std::runtime_error("a biblioteca de assinaturas não pôde ser iniciada");
}

std::string nome(const QString& arquivo) {
    return QDir::toNativeSeparators(arquivo).toStdString();
}

}  // namespace

ChaveEditor::ChaveEditor(ChaveEditor&& outra) noexcept
    : publica_(outra.publica_), secreta_(outra.secreta_) {
    sodium_memzero(outra.secreta_.data(), outra.secreta_.size());
}

ChaveEditor::~ChaveEditor() {
    sodium_memzero(secreta_.data(), secreta_.size());
}

ChaveEditor ChaveEditor::nova() {
    iniciar_sodium();
    ChaveEditor c;
    crypto_sign_keypair(c.publica_.data(), c.secreta_.data());
    return c;
}

ChaveEditor ChaveEditor::ler(const QString& arquivo) {
    iniciar_sodium();
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("não foi possível ler a chave " + nome(arquivo) + ": " +
                                 motivo_arquivo(f).toStdString());
    // Nothing longer than a few lines is a key; a large file is the wrong file.
    const QByteArray texto = f.read(64 * 1024);
    const auto nao_e = [&](const std::string& o_que) {
        return std::runtime_error(nome(arquivo) + " " + o_que);
    };
    const auto publica =
        QByteArray::fromBase64Encoding(texto.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (texto.contains("-----BEGIN PUBLIC KEY-----") ||
        (publica && publica.decoded.size() == crypto_sign_PUBLICKEYBYTES))
        throw nao_e("é uma chave pública; passe a chave secreta (" +
                    std::string(NOME_CHAVE_SECRETA) + ")");
    if (texto.contains("-----BEGIN ENCRYPTED PRIVATE KEY-----"))
        throw nao_e(
            "é uma chave protegida por senha; tire a senha com \"openssl pkey -in ARQUIVO -out "
            "NOVO\" e guarde o novo arquivo com o mesmo cuidado");
    const qsizetype inicio = texto.indexOf(INICIO_PEM);
    const qsizetype fim = texto.indexOf(FIM_PEM);
    if (inicio < 0 || fim < inicio)
        throw nao_e("não é uma chave secreta em PEM (\"" + std::string(INICIO_PEM) + "\")");
    QByteArray base64 = texto.mid(inicio + qsizetype(sizeof(INICIO_PEM) - 1),
                                  fim - inicio - qsizetype(sizeof(INICIO_PEM) - 1));
    base64 = base64.simplified().replace(' ', QByteArray());
    auto der = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray prefixo(reinterpret_cast<const char*>(PREFIXO_PKCS8), sizeof(PREFIXO_PKCS8));
    if (!der || der.decoded.size() != prefixo.size() + 32 || !der.decoded.startsWith(prefixo))
        throw nao_e("não é uma chave secreta Ed25519 (a chave de assinatura das páginas)");
    ChaveEditor c;
    crypto_sign_seed_keypair(
        c.publica_.data(), c.secreta_.data(),
        reinterpret_cast<const unsigned char*>(der.decoded.constData()) + prefixo.size());
    sodium_memzero(der.decoded.data(), der.decoded.size());
    return c;
}

QByteArray ChaveEditor::assinar(const QByteArray& dados) const {
    QByteArray assinatura(crypto_sign_BYTES, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(assinatura.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(dados.constData()),
                         static_cast<unsigned long long>(dados.size()), secreta_.data());
    return assinatura;
}

QString ChaveEditor::publica_base64() const {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(publica_.data()), publica_.size()).toBase64());
}

QByteArray ChaveEditor::pem_secreto() const {
    // The seed is the first half of libsodium's secret key.
    QByteArray der(reinterpret_cast<const char*>(PREFIXO_PKCS8), sizeof(PREFIXO_PKCS8));
    der.append(reinterpret_cast<const char*>(secreta_.data()), 32);
    QByteArray pem = QByteArray(INICIO_PEM) + "\n" + der.toBase64() + "\n" + FIM_PEM + "\n";
    sodium_memzero(der.data(), der.size());
    return pem;
}

QString ler_chave_publica(const QString& texto_ou_arquivo) {
    QByteArray texto = texto_ou_arquivo.toUtf8();
    std::string o_que = "\"" + texto_ou_arquivo.toStdString() + "\"";
    if (QFileInfo(texto_ou_arquivo).isFile()) {
        QFile f(texto_ou_arquivo);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("não foi possível ler a chave pública " +
                                     nome(texto_ou_arquivo) + ": " +
                                     motivo_arquivo(f).toStdString());
        texto = f.read(64 * 1024);
        o_que = "o arquivo " + nome(texto_ou_arquivo);
    }
    if (texto.contains("PRIVATE KEY-----"))
        throw std::runtime_error(o_que + " é a chave secreta; a pública é o texto de " +
                                 NOME_CHAVE_PUBLICA + ", na mesma pasta");
    texto = texto.trimmed();
    const auto bytes =
        QByteArray::fromBase64Encoding(texto, QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes || bytes.decoded.size() != crypto_sign_PUBLICKEYBYTES ||
        bytes.decoded.toBase64() != texto)
        throw std::runtime_error(o_que +
                                 " não é uma chave pública de página (32 bytes em "
                                 "base64, o texto de " +
                                 std::string(NOME_CHAVE_PUBLICA) +
                                 " que torvelina-publicar chave gravou)");
    return QString::fromLatin1(texto);
}

QString repositorio_git(const QString& caminho) {
    QDir d(QFileInfo(caminho).absoluteFilePath());
    for (;;) {
        if (QFileInfo::exists(d.filePath(QStringLiteral(".git")))) return d.path();
        if (!d.cdUp()) return QString();
    }
}

QString criar_chaves(const QString& pasta) {
    const QDir dir(QFileInfo(pasta).absoluteFilePath());
    const QString secreta = dir.filePath(QString::fromLatin1(NOME_CHAVE_SECRETA));
    const QString publica = dir.filePath(QString::fromLatin1(NOME_CHAVE_PUBLICA));
    for (const QString& arquivo : {secreta, publica})
        if (QFileInfo::exists(arquivo))
            throw std::runtime_error(nome(arquivo) +
                                     " já existe: uma chave nunca é substituída (os clientes "
                                     "conferem as páginas com ela); escolha outra pasta");
    if (QFileInfo(dir.path()).exists() && !QFileInfo(dir.path()).isDir())
        throw std::runtime_error(nome(dir.path()) + " é um arquivo; dê uma pasta");
    const QString repositorio = repositorio_git(dir.path());
    if (!repositorio.isEmpty())
        throw std::runtime_error(
            nome(dir.path()) + " fica dentro do repositório git " + nome(repositorio) +
            ", de onde a chave secreta chegaria ao servidor de código; escolha uma pasta fora "
            "de qualquer repositório (e guarde uma cópia dela em lugar seguro)");
    if (!dir.exists()) {
        QDir().mkpath(QFileInfo(dir.path()).path());
        if (!QDir().mkdir(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            throw std::runtime_error("não foi possível criar a pasta " + nome(dir.path()));
    }

    const ChaveEditor chave = ChaveEditor::nova();
    QByteArray pem = chave.pem_secreto();
    try {
        criar_arquivo_novo(secreta, pem, true);
    } catch (...) {
        sodium_memzero(pem.data(), pem.size());
        throw;
    }
    sodium_memzero(pem.data(), pem.size());
    const QString base64 = chave.publica_base64();
    try {
        criar_arquivo_novo(publica, base64.toLatin1() + "\n", false);
    } catch (...) {
        // The pair is useless without its public half; the secret was made just now.
        QFile::remove(secreta);
        throw;
    }
    return base64;
}

}  // namespace torvelina
