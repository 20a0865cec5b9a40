/*
 * Turns a recovery code into a key pair and keeps the public half, with the salt and limits that
 * recreate it. `criar_chave_copias` and `conferir_codigo` both normalize the code and pass it to
 * `derivar_par`, the first with a fresh salt, the second with the stored one to compare public
 * halves. The JSON functions carry the same record to and from storage, and the secret half never
 * enters it.
 */
#include "backup/chave_copias.h"

#include <sodium.h>

#include <stdexcept>

#include "backup/codigo_recuperacao.h"

namespace torvelina {

namespace {

void iniciar_sodium() {
    if (sodium_init() < 0)
        throw std::runtime_error("a biblioteca de criptografia não pôde ser iniciada");
}

[[noreturn]] void chave_danificada() {
    throw std::runtime_error("a chave das cópias guardada neste computador está danificada");
}

// Decoding and encoding again must give back the same text, so another spelling of the same bytes
// is refused too.
QByteArray base64_exato(const nlohmann::ordered_json& json, const char* nome, qsizetype tamanho) {
    const auto it = json.find(nome);
    if (it == json.end() || !it->is_string()) chave_danificada();
    const QByteArray texto = QByteArray::fromStdString(it->get<std::string>());
    auto r = QByteArray::fromBase64Encoding(texto, QByteArray::AbortOnBase64DecodingErrors);
    if (!r || r.decoded.size() != tamanho || r.decoded.toBase64() != texto) chave_danificada();
    return r.decoded;
}

quint64 inteiro(const nlohmann::ordered_json& json, const char* nome) {
    const auto it = json.find(nome);
    // Only a non-negative whole number passes: a parsed 3 does, while -3, 3.0 and "3" are damage.
    if (it == json.end() || !it->is_number_unsigned()) chave_danificada();
    return it->get<quint64>();
}

}  // namespace

bool limites_aceitaveis(const LimitesDerivacao& l) {
    // Up to libsodium's "sensitive" memory (1 GiB) and a few times its passes.
    return l.operacoes >= crypto_pwhash_OPSLIMIT_MIN && l.operacoes <= 16 &&
           l.memoria >= crypto_pwhash_MEMLIMIT_MIN && l.memoria <= (quint64(1) << 30);
}

// A plain fill of an object about to die may be optimized away; sodium_memzero is not.
ParDeChaves::~ParDeChaves() {
    sodium_memzero(secreta.data(), secreta.size());
}

// The same text, salt and limits give the same pair again. `par` is written only once the
// derivation has succeeded.
void derivar_par(const QString& normalizado, const QByteArray& sal, const LimitesDerivacao& limites,
                 ParDeChaves& par) {
    iniciar_sodium();
    // crypto_pwhash takes the salt without a length, so a shorter one would be read past its end.
    if (sal.size() != crypto_pwhash_SALTBYTES || !limites_aceitaveis(limites))
        throw std::runtime_error("os parâmetros da chave das cópias são inválidos");
    const QByteArray senha = normalizado.toUtf8();
    std::array<unsigned char, crypto_box_SEEDBYTES> semente{};
    if (crypto_pwhash(semente.data(), semente.size(), senha.constData(),
                      static_cast<unsigned long long>(senha.size()),
                      reinterpret_cast<const unsigned char*>(sal.constData()),
                      static_cast<unsigned long long>(limites.operacoes),
                      static_cast<size_t>(limites.memoria), crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error(
            "não há memória livre para calcular a chave do código de recuperação: feche outros "
            "programas e tente de novo");
    crypto_box_seed_keypair(par.publica.data(), par.secreta.data(), semente.data());
    // The seed alone recreates the secret half, so it is erased as well.
    sodium_memzero(semente.data(), semente.size());
}

ChaveCopias criar_chave_copias(const QString& codigo, const LimitesDerivacao& limites) {
    const QString normalizado = normalizar_codigo(codigo);
    // Needed before the salt is drawn: `derivar_par` starts the library too, but only afterwards.
    iniciar_sodium();
    ChaveCopias chave;
    chave.limites = limites;
    chave.sal.resize(crypto_pwhash_SALTBYTES);
    randombytes_buf(chave.sal.data(), static_cast<size_t>(chave.sal.size()));
    ParDeChaves par;
    derivar_par(normalizado, chave.sal, limites, par);
    chave.publica = QByteArray(reinterpret_cast<const char*>(par.publica.data()),
                               static_cast<qsizetype>(par.publica.size()));
    return chave;
}

void conferir_codigo(const ChaveCopias& chave, const QString& codigo) {
    const QString normalizado = normalizar_codigo(codigo);
    ParDeChaves par;
    derivar_par(normalizado, chave.sal, chave.limites, par);
    // The size goes first because sodium_memcmp reads 32 bytes from both sides.
    if (chave.publica.size() != static_cast<qsizetype>(par.publica.size()) ||
        sodium_memcmp(par.publica.data(), chave.publica.constData(), par.publica.size()) != 0)
        throw CodigoNaoAbreCopia("esse código não é o das cópias deste lugar");
}

nlohmann::ordered_json chave_para_json(const ChaveCopias& chave) {
    nlohmann::ordered_json j;
    j["publica"] = chave.publica.toBase64().toStdString();
    j["sal"] = chave.sal.toBase64().toStdString();
    j["operacoes"] = chave.limites.operacoes;
    j["memoria"] = chave.limites.memoria;
    return j;
}

ChaveCopias chave_de_json(const nlohmann::ordered_json& json) {
    if (!json.is_object()) chave_danificada();
    ChaveCopias chave;
    chave.publica = base64_exato(json, "publica", crypto_box_PUBLICKEYBYTES);
    chave.sal = base64_exato(json, "sal", crypto_pwhash_SALTBYTES);
    // Both fields are quint64, so swapping these two would still compile: operacoes comes first,
    // as in the struct.
    chave.limites = {inteiro(json, "operacoes"), inteiro(json, "memoria")};
    // Checked here so that limits out of range count as a damaged key on reading, before any
    // derivation.
    if (!limites_aceitaveis(chave.limites)) chave_danificada();
    return chave;
}

}  // namespace torvelina
