#pragma once

#include <QUrl>
#include <chrono>
#include <functional>
#include <vector>

class QWebEngineView;
class QWidget;

namespace torvelina {

// What follows a crash of the page's renderer.
enum class DepoisDaFalha { Reabrir, Perguntar };

// Records a crash at `agora` in `historico` (the crashes of the last two minutes, oldest first)
// and says what follows: the third within two minutes asks the user, and the count starts again.
// Never fails; any thread, on its own `historico`.
DepoisDaFalha registrar_falha(std::vector<std::chrono::steady_clock::time_point>& historico,
                              std::chrono::steady_clock::time_point agora);

// The question after repeated crashes, titled "Torvelina", over `janela`: true for "Tentar de
// novo", false for "Fechar o Torvelina" or the box closed. GUI thread.
bool perguntar_se_tenta_de_novo(QWidget* janela);

// From now on, when the renderer of the page in `vista` ends abnormally (crashed or killed), the
// page at `endereco` loads again at once and, once loaded, its notice tells the user; the third
// crash within two minutes asks through `tentar_de_novo` instead (perguntar_se_tenta_de_novo
// when empty): loading again, or closing the window. An end while the program closes is no
// crash. GUI thread; lasts as long as the view.
void reabrir_depois_de_falhas(QWebEngineView& vista, const QUrl& endereco,
                              std::function<bool()> tentar_de_novo = {});

}  // namespace torvelina
