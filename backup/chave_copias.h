#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>
#include <nlohmann/json.hpp>

namespace torvelina {

// The cost of deriving the key from a recovery code (Argon2id): passes over the memory, and the
// memory in bytes. The program's own is libsodium's "moderate" (about a second, 256 MiB): a code
// typed once when a copy is brought back can afford it, a search through codes cannot.
struct LimitesDerivacao {
    quint64 operacoes = 3;
    quint64 memoria = quint64(256) << 20;
    bool operator==(const LimitesDerivacao&) const = default;
};

// Whether a copy file may ask for `limites`: a file can be hostile, and a derivation of hours or
// of terabytes must be refused before it starts. Pure.
bool limites_aceitaveis(const LimitesDerivacao& limites);

// What the computer keeps to write copy files for a place outside it without the recovery code:
// the public half of a key pair derived from the code, with the salt and the limits of that
// derivation (written into each file, so that the code alone opens it anywhere). It cannot read
// the files: a stolen computer gives no way into the copies kept elsewhere.
struct ChaveCopias {
    QByteArray publica;  // crypto_box public key
    QByteArray sal;      // the derivation's salt
    LimitesDerivacao limites;
    bool operator==(const ChaveCopias&) const = default;
};

// The key for a recovery code (as typed: it is normalized first), with a new random salt. Raises
// CodigoDigitadoErrado for a mistyped code, std::runtime_error when the derivation cannot run
// (memory short). Takes about as long as a copy file's opening. Any thread.
ChaveCopias criar_chave_copias(const QString& codigo,
                               const LimitesDerivacao& limites = LimitesDerivacao{});

// Checks that `codigo` as typed is the code `chave` was made from (the person types back the code
// just shown, before the place is kept, so that a code copied wrong is found while it can still
// be read again). Raises CodigoDigitadoErrado, CodigoNaoAbreCopia ("esse código não é o das
// cópias deste lugar"), std::runtime_error when the derivation cannot run. Takes the
// derivation's time. Any thread.
void conferir_codigo(const ChaveCopias& chave, const QString& codigo);

// The key pair of a normalized code for a salt and limits: the secret half erased from memory
// when the pair goes. Raises std::runtime_error when the derivation cannot run. Any thread.
struct ParDeChaves {
    std::array<unsigned char, 32> publica{};
    std::array<unsigned char, 32> secreta{};
    ParDeChaves() = default;
    ParDeChaves(const ParDeChaves&) = delete;
    ParDeChaves& operator=(const ParDeChaves&) = delete;
    ~ParDeChaves();
};
void derivar_par(const QString& normalizado, const QByteArray& sal, const LimitesDerivacao& limites,
                 ParDeChaves& par);

// The key as kept in a JSON record ("publica" and "sal" in base64, "operacoes", "memoria"), and
// back. `chave_de_json` raises std::runtime_error "a chave das cópias guardada neste computador
// está danificada" for anything but a key `chave_para_json` writes. Pure.
nlohmann::ordered_json chave_para_json(const ChaveCopias& chave);
ChaveCopias chave_de_json(const nlohmann::ordered_json& json);

}  // namespace torvelina
