#pragma once

#include <QString>
#include <ostream>

namespace torvelina {

// What a command tells the publisher, in UTF-8: each failed check is one line on `erros`,
// "erro: " and the problem with its fix; warnings go there too, everything else on `saida`.
// One thread.
class Relato {
  public:
    Relato(std::ostream& saida, std::ostream& erros) : saida_(saida), erros_(erros) {}

    void falha(const QString& problema_e_correcao);
    void aviso(const QString& texto);
    void linha(const QString& texto = QString());
    int falhas() const { return falhas_; }

  private:
    std::ostream& saida_;
    std::ostream& erros_;
    int falhas_ = 0;
};

}  // namespace torvelina
