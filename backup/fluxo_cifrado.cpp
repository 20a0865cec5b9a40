#include "backup/fluxo_cifrado.h"

#include <sodium.h>

#include <cstring>
#include <stdexcept>

#include "backup/codigo_recuperacao.h"

namespace torvelina {

namespace {

// The header of format 1, byte by byte (numbers little-endian). Its first 16 bytes keep their
// meaning in every format: a later one is told by its number, not taken for damage.
constexpr char MAGICO[8] = {'T', 'V', 'L', 'C', 'O', 'P', 'I', 'A'};
constexpr quint32 FORMATO = 1;
constexpr qsizetype POS_FORMATO = 8, POS_TAMANHO = 12, POS_ALGORITMO = 16, POS_OPERACOES = 20,
                    POS_MEMORIA = 24, POS_SAL = 32, POS_PUBLICA = 48, POS_SELADA = 80,
                    POS_FLUXO = 160, POS_FEITA = 184, POS_CONTEUDO = 192, POS_SOMA = 200,
                    TAMANHO_CABECALHO = 232;
constexpr qsizetype TAMANHO_SELADA = 32 + crypto_box_SEALBYTES;
constexpr qsizetype TAMANHO_SOMA = 32;
constexpr qint64 MAXIMO_CONTEUDO = qint64(1) << 52;
constexpr qint64 ABYTES = crypto_secretstream_xchacha20poly1305_ABYTES;
static_assert(POS_SELADA + TAMANHO_SELADA == POS_FLUXO);
static_assert(POS_FLUXO + crypto_secretstream_xchacha20poly1305_HEADERBYTES == POS_FEITA);
static_assert(POS_SOMA + TAMANHO_SOMA == TAMANHO_CABECALHO);
static_assert(crypto_box_PUBLICKEYBYTES == 32 && crypto_pwhash_SALTBYTES == 16);
static_assert(crypto_secretstream_xchacha20poly1305_KEYBYTES == 32);
static_assert(LimitesDerivacao{}.operacoes == crypto_pwhash_OPSLIMIT_MODERATE &&
              LimitesDerivacao{}.memoria == crypto_pwhash_MEMLIMIT_MODERATE);

void iniciar_sodium() {
    if (sodium_init() < 0)
        throw std::runtime_error("a biblioteca de criptografia não pôde ser iniciada");
}

const unsigned char* u(const QByteArray& b, qsizetype pos = 0) {
    return reinterpret_cast<const unsigned char*>(b.constData()) + pos;
}

quint64 numero(const QByteArray& b, qsizetype pos, int tamanho) {
    quint64 v = 0;
    for (int i = tamanho - 1; i >= 0; --i) v = (v << 8) | u(b)[pos + i];
    return v;
}

void gravar_numero(QByteArray& b, qsizetype pos, quint64 v, int tamanho) {
    for (int i = 0; i < tamanho; ++i) b[pos + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

QByteArray soma(const QByteArray& cabecalho) {
    QByteArray s(TAMANHO_SOMA, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(s.data()), TAMANHO_SOMA, u(cabecalho),
                       static_cast<unsigned long long>(cabecalho.size() - TAMANHO_SOMA), nullptr,
                       0);
    return s;
}

qint64 mensagens(qint64 conteudo) {
    return std::max<qint64>(1, (conteudo + BLOCO_CIFRADO - 1) / BLOCO_CIFRADO);
}

[[noreturn]] void danificado(const char* detalhe) {
    throw ArquivoCopiaDanificado(
        std::string("o arquivo de cópia está danificado ou foi alterado (") + detalhe + ")");
}

[[noreturn]] void incompleto() {
    throw ArquivoCopiaIncompleto(
        "o arquivo de cópia está incompleto: a gravação dele foi interrompida, ou ele não foi "
        "copiado inteiro");
}

}  // namespace

ChaveArquivo::~ChaveArquivo() {
    sodium_memzero(bytes.data(), bytes.size());
}

CabecalhoCopia ler_cabecalho_cifrado(const LerBytes& ler, qint64 tamanho_arquivo) {
    iniciar_sodium();
    QByteArray b(16, '\0');
    const qint64 inicio = ler(b.data(), 16);
    b.truncate(inicio);
    const qsizetype comparar = std::min<qsizetype>(inicio, sizeof MAGICO);
    if (std::memcmp(b.constData(), MAGICO, comparar) != 0)
        throw NaoEArquivoCopia("este arquivo não é uma cópia dos dados do Torvelina");
    if (inicio < 16) incompleto();
    const quint64 tamanho = numero(b, POS_TAMANHO, 4);
    if (tamanho < 64 || tamanho > 65536) danificado("cabeçalho");
    b.resize(static_cast<qsizetype>(tamanho));
    if (ler(b.data() + 16, b.size() - 16) != b.size() - 16) incompleto();
    if (sodium_memcmp(soma(b).constData(), b.constData() + b.size() - TAMANHO_SOMA, TAMANHO_SOMA) !=
        0)
        danificado("cabeçalho");
    const quint64 formato = numero(b, POS_FORMATO, 4);
    if (formato > FORMATO)
        throw ArquivoCopiaMaisNovo(
            "esta cópia foi feita por uma versão mais nova do Torvelina: atualize o programa "
            "neste computador para trazê-la");
    if (formato != FORMATO || b.size() != TAMANHO_CABECALHO) danificado("cabeçalho");

    CabecalhoCopia c;
    c.bytes = b;
    c.limites = {numero(b, POS_OPERACOES, 4), numero(b, POS_MEMORIA, 8)};
    if (numero(b, POS_ALGORITMO, 4) != crypto_pwhash_ALG_ARGON2ID13 ||
        !limites_aceitaveis(c.limites))
        danificado("cabeçalho");
    c.sal = b.mid(POS_SAL, crypto_pwhash_SALTBYTES);
    c.chave_publica = b.mid(POS_PUBLICA, crypto_box_PUBLICKEYBYTES);
    c.chave_selada = b.mid(POS_SELADA, TAMANHO_SELADA);
    c.inicio_fluxo = b.mid(POS_FLUXO, crypto_secretstream_xchacha20poly1305_HEADERBYTES);
    const auto feita = static_cast<qint64>(numero(b, POS_FEITA, 8));
    c.feita = QDateTime::fromMSecsSinceEpoch(feita, Qt::UTC).toLocalTime();
    const quint64 conteudo = numero(b, POS_CONTEUDO, 8);
    if (conteudo > MAXIMO_CONTEUDO || !c.feita.isValid()) danificado("cabeçalho");
    c.conteudo = static_cast<qint64>(conteudo);
    c.tamanho_arquivo = TAMANHO_CABECALHO + c.conteudo + mensagens(c.conteudo) * ABYTES;
    if (tamanho_arquivo < c.tamanho_arquivo) incompleto();
    if (tamanho_arquivo > c.tamanho_arquivo) danificado("bytes além do fim");
    return c;
}

void abrir_chave_arquivo(const CabecalhoCopia& c, const QString& codigo, ChaveArquivo& chave) {
    const QString normalizado = normalizar_codigo(codigo);
    ParDeChaves par;
    derivar_par(normalizado, c.sal, c.limites, par);
    if (sodium_memcmp(par.publica.data(), c.chave_publica.constData(), par.publica.size()) != 0)
        throw CodigoNaoAbreCopia(
            "esse código não abre esta cópia: ela foi gravada com outro código de recuperação");
    if (crypto_box_seal_open(chave.bytes.data(), u(c.chave_selada),
                             static_cast<unsigned long long>(c.chave_selada.size()),
                             par.publica.data(), par.secreta.data()) != 0)
        danificado("chave");
}

struct CifradorCopia::Estado {
    EscreverBytes escrever;
    crypto_secretstream_xchacha20poly1305_state fluxo;
    ChaveArquivo chave;
    QByteArray cabecalho;
    qint64 conteudo = 0;
    qint64 cifrados = 0;  // bytes of content already in messages
    QByteArray pendente;
    QByteArray mensagem;

    void cifrar(bool ultima) {
        mensagem.resize(pendente.size() + ABYTES);
        const bool primeira = cifrados == 0;
        crypto_secretstream_xchacha20poly1305_push(
            &fluxo, reinterpret_cast<unsigned char*>(mensagem.data()), nullptr, u(pendente),
            static_cast<unsigned long long>(pendente.size()), primeira ? u(cabecalho) : nullptr,
            primeira ? static_cast<unsigned long long>(cabecalho.size()) : 0,
            ultima ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                   : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
        cifrados += pendente.size();
        pendente.clear();
        escrever(mensagem);
    }
};

CifradorCopia::CifradorCopia(EscreverBytes escrever, const ChaveCopias& chave,
                             const QDateTime& feita, qint64 conteudo)
    : e_(std::make_unique<Estado>()) {
    iniciar_sodium();
    if (chave.publica.size() != crypto_box_PUBLICKEYBYTES ||
        chave.sal.size() != crypto_pwhash_SALTBYTES || !limites_aceitaveis(chave.limites) ||
        conteudo < 0 || conteudo > MAXIMO_CONTEUDO)
        throw std::runtime_error("a chave das cópias é inválida");
    e_->escrever = std::move(escrever);
    e_->conteudo = conteudo;
    crypto_secretstream_xchacha20poly1305_keygen(e_->chave.bytes.data());
    QByteArray& b = e_->cabecalho;
    b = QByteArray(TAMANHO_CABECALHO, '\0');
    std::memcpy(b.data(), MAGICO, sizeof MAGICO);
    gravar_numero(b, POS_FORMATO, FORMATO, 4);
    gravar_numero(b, POS_TAMANHO, TAMANHO_CABECALHO, 4);
    gravar_numero(b, POS_ALGORITMO, crypto_pwhash_ALG_ARGON2ID13, 4);
    gravar_numero(b, POS_OPERACOES, chave.limites.operacoes, 4);
    gravar_numero(b, POS_MEMORIA, chave.limites.memoria, 8);
    b.replace(POS_SAL, chave.sal.size(), chave.sal);
    b.replace(POS_PUBLICA, chave.publica.size(), chave.publica);
    if (crypto_box_seal(reinterpret_cast<unsigned char*>(b.data()) + POS_SELADA,
                        e_->chave.bytes.data(), e_->chave.bytes.size(), u(chave.publica)) != 0)
        throw std::runtime_error("a chave das cópias é inválida");
    crypto_secretstream_xchacha20poly1305_init_push(
        &e_->fluxo, reinterpret_cast<unsigned char*>(b.data()) + POS_FLUXO, e_->chave.bytes.data());
    gravar_numero(b, POS_FEITA, static_cast<quint64>(feita.toMSecsSinceEpoch()), 8);
    gravar_numero(b, POS_CONTEUDO, static_cast<quint64>(conteudo), 8);
    b.replace(POS_SOMA, TAMANHO_SOMA, soma(b));
    e_->escrever(b);
}

CifradorCopia::~CifradorCopia() {
    sodium_memzero(&e_->fluxo, sizeof e_->fluxo);
}

void CifradorCopia::escrever(QByteArrayView bytes) {
    if (e_->cifrados + e_->pendente.size() + bytes.size() > e_->conteudo)
        throw std::runtime_error("o conteúdo da cópia passou do tamanho previsto");
    while (!bytes.isEmpty()) {
        const qint64 cabe = std::min<qint64>(bytes.size(), BLOCO_CIFRADO - e_->pendente.size());
        e_->pendente.append(bytes.first(cabe));
        bytes = bytes.sliced(cabe);
        // A full message is sent only when more content follows it: the last one is marked.
        if (e_->pendente.size() == BLOCO_CIFRADO && e_->cifrados + BLOCO_CIFRADO < e_->conteudo)
            e_->cifrar(false);
    }
}

void CifradorCopia::terminar() {
    if (e_->cifrados + e_->pendente.size() != e_->conteudo)
        throw std::runtime_error("o conteúdo da cópia não tem o tamanho previsto");
    e_->cifrar(true);
}

const ChaveArquivo& CifradorCopia::chave_arquivo() const {
    return e_->chave;
}

const QByteArray& CifradorCopia::cabecalho() const {
    return e_->cabecalho;
}

struct DecifradorCopia::Estado {
    LerBytes ler;
    crypto_secretstream_xchacha20poly1305_state fluxo;
    QByteArray cabecalho;
    qint64 total = 0;     // messages
    qint64 lidas = 0;     // messages read
    qint64 restante = 0;  // content not yet in a message read
    QByteArray cifrada, claro;
    qsizetype usado = 0;  // bytes of `claro` already given

    bool proxima() {
        if (lidas == total) return false;
        const qint64 tamanho = std::min(restante, BLOCO_CIFRADO);
        cifrada.resize(tamanho + ABYTES);
        if (ler(cifrada.data(), cifrada.size()) != cifrada.size()) incompleto();
        claro.resize(tamanho);
        usado = 0;
        unsigned char marca = 0;
        const bool primeira = lidas == 0;
        if (crypto_secretstream_xchacha20poly1305_pull(
                &fluxo, reinterpret_cast<unsigned char*>(claro.data()), nullptr, &marca, u(cifrada),
                static_cast<unsigned long long>(cifrada.size()), primeira ? u(cabecalho) : nullptr,
                primeira ? static_cast<unsigned long long>(cabecalho.size()) : 0) != 0)
            danificado(primeira ? "início" : "conteúdo");
        ++lidas;
        restante -= tamanho;
        const bool ultima = lidas == total;
        if (marca != (ultima ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                             : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE))
            danificado("ordem do conteúdo");
        return true;
    }
};

DecifradorCopia::DecifradorCopia(LerBytes ler, const CabecalhoCopia& c, const ChaveArquivo& chave)
    : e_(std::make_unique<Estado>()) {
    e_->ler = std::move(ler);
    e_->cabecalho = c.bytes;
    e_->total = mensagens(c.conteudo);
    e_->restante = c.conteudo;
    if (crypto_secretstream_xchacha20poly1305_init_pull(&e_->fluxo, u(c.inicio_fluxo),
                                                        chave.bytes.data()) != 0)
        danificado("cabeçalho");
}

DecifradorCopia::~DecifradorCopia() {
    sodium_memzero(&e_->fluxo, sizeof e_->fluxo);
    sodium_memzero(e_->claro.data(), static_cast<size_t>(e_->claro.size()));
}

qint64 DecifradorCopia::ler(char* buffer, qint64 n) {
    qint64 dados = 0;
    while (dados < n) {
        if (e_->usado == e_->claro.size() && !e_->proxima()) break;
        const qint64 k = std::min<qint64>(n - dados, e_->claro.size() - e_->usado);
        std::memcpy(buffer + dados, e_->claro.constData() + e_->usado, static_cast<size_t>(k));
        e_->usado += k;
        dados += k;
    }
    return dados;
}

void DecifradorCopia::conferir_fim() {
    while (e_->usado == e_->claro.size() && e_->proxima()) {
    }
    char mais;
    if (e_->usado != e_->claro.size() || e_->ler(&mais, 1) != 0) danificado("bytes além do fim");
}

}  // namespace torvelina
