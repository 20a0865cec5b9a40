#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace torvelina {

// The name of the release history, kept beside the secret key.
inline constexpr char NOME_HISTORICO[] = "historico-publicacoes.json";

// The publisher's releases as this tool has seen them: each version with its page, known by the
// page's signature (one key signs the same bytes always the same way), and whether the page was
// seen online. A client that refused a version never takes another page under that number, so
// a number once online belongs to its page for good. One thread.
class Historico {
  public:
    struct Registro {
        QString versao;
        QString assinatura;  // the page's, as "assinatura_html" carries it
        bool online = false;
    };

    // The history kept in `pasta`; empty when there is none yet. Raises std::runtime_error, in
    // Portuguese, when the file is there and cannot be read or is not a history.
    static Historico ler(const QString& pasta);

    // A page of `versao` (the clients' comparison) other than the one signed `assinatura`: one
    // seen online when there is one, else one only prepared; nothing when there is none.
    std::optional<Registro> outra_pagina(const QString& versao, const QString& assinatura) const;

    // Notes the page signed `assinatura` as `versao`'s, seen online when `online`; what was seen
    // online stays so.
    void anotar(const QString& versao, const QString& assinatura, bool online);

    // Writes the history back whole (or not at all). Raises std::runtime_error, in Portuguese.
    void gravar() const;

    QString arquivo() const { return arquivo_; }

  private:
    QString arquivo_;
    std::vector<Registro> registros_;
};

}  // namespace torvelina
