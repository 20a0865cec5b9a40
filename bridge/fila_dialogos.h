#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

namespace torvelina {

// The bridge's dialogs, one at a time, in the order the page's calls arrived: a page that fires
// eight saves at once gets one save dialog after the other, never a stack of them whose top one
// the user answers thinking of another file.
class FilaDialogos {
  public:
    // A call's place in the line; the place goes when the last copy of it goes (the call ended,
    // or no longer needs a dialog), and the next one's turn comes.
    class Lugar;
    using Senha = std::shared_ptr<const Lugar>;

    // A place at the end of the line. Any thread.
    Senha entrar();
    // Waits until every place taken before `senha` has gone. Raises Encerrado once the program
    // is closing. Any thread but the GUI thread.
    void esperar_vez(const Senha& senha);

  private:
    void sair(std::uint64_t numero);

    std::mutex trava_;
    std::condition_variable_any mudou_;
    std::uint64_t proximo_ = 0;
    std::set<std::uint64_t> na_fila_;
};

class FilaDialogos::Lugar {
  public:
    Lugar(FilaDialogos& fila, std::uint64_t numero) : fila_(fila), numero_(numero) {}
    ~Lugar() { fila_.sair(numero_); }
    Lugar(const Lugar&) = delete;
    Lugar& operator=(const Lugar&) = delete;

  private:
    friend class FilaDialogos;
    FilaDialogos& fila_;
    std::uint64_t numero_;
};

}  // namespace torvelina
