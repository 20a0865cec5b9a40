#pragma once

#include <chrono>
#include <optional>

namespace torvelina {

// A click or a key press of the user's in the page, which alone may send an address out of the
// program (a new window, a navigation, a form): once per click, shortly after it. A script
// cannot make one: the events it makes never reach the window. The engine calls this user
// activation; ours is counted on the window's own input, the one place every system gives it.
class AtivacaoUsuario {
  public:
    using Relogio = std::chrono::steady_clock;
    // How long a click stays good for, as the engine's own user activation lasts.
    static constexpr std::chrono::seconds VALIDADE{5};

    // A click or a key press at `agora`.
    void registrar(Relogio::time_point agora);
    // True once per registrar, within VALIDADE of it; the click is spent then. Never fails.
    bool consumir(Relogio::time_point agora);

  private:
    std::optional<Relogio::time_point> ultima_;
};

}  // namespace torvelina
