#pragma once

#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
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

// What the user answered after repeated crashes.
enum class RespostaFalhas { TentarDeNovo, Fechar, Voltar };

// The question after repeated crashes, titled "Torvelina", over `janela`: "Tentar de novo",
// "Fechar o Torvelina" (also when the box is closed or the program closes meanwhile) and, when
// `versao_anterior` is given, "Voltar para a versão anterior (Y)". GUI thread.
RespostaFalhas perguntar_depois_de_falhas(QWidget* janela,
                                          const std::optional<QString>& versao_anterior = {});

// What else may deal with a crash: a page on trial, the way back to a kept page.
struct SaidasDeFalha {
    // Asked first: true when it dealt with the crash itself; nothing else happens then.
    std::function<bool()> tratar;
    // The kept page's version, offered in the question after repeated crashes.
    std::function<std::optional<QString>()> versao_anterior;
    // Goes back to the kept page, the user's choice in that question.
    std::function<void()> voltar;
};

// From now on, when the renderer of the page in `vista` ends abnormally (crashed or killed), the
// page at `endereco` loads again at once, keeping what the user decided for it, and once loaded
// the program's own notice (a message box that holds nothing) tells the user; the third
// crash within two minutes asks through `tentar_de_novo` instead (true to load again, false to
// close; when empty, perguntar_depois_de_falhas, which may also go back through `saidas`). An end
// while the program closes is no crash, nor one that `saidas.tratar` deals with. GUI thread;
// lasts as long as the view.
void reabrir_depois_de_falhas(QWebEngineView& vista, const QUrl& endereco,
                              std::function<bool()> tentar_de_novo = {}, SaidasDeFalha saidas = {});

}  // namespace torvelina
