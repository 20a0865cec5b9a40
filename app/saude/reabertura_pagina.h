#pragma once

#include <QString>
#include <chrono>
#include <optional>
#include <vector>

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

}  // namespace torvelina
