/*
 * Decides whether a crashed page loads again or the user is asked first, and puts that question.
 * The caller keeps the crash history between calls; it is emptied when the question falls due,
 * before any answer is known.
 */
#include "app/saude/reabertura_pagina.h"

#include <QMessageBox>
#include <QPushButton>

#include "app/janela/aviso_programa.h"
#include "app/janela/dialogos_em_curso.h"
#include "core/contagem_recente.h"
#include "core/identidade.h"

namespace torvelina {

namespace {

constexpr std::chrono::minutes JANELA_FALHAS(2);
constexpr std::size_t FALHAS_ATE_PERGUNTAR = 3;

}  // namespace

DepoisDaFalha registrar_falha(std::vector<std::chrono::steady_clock::time_point>& historico,
                              std::chrono::steady_clock::time_point agora) {
    // Crashes at 0:00, 1:00 and 1:30 count 1, 2 and 3, so the last one asks; with the third at
    // 3:00 instead, the first has aged out and the page reopens.
    if (contar_no_intervalo(historico, agora, JANELA_FALHAS) < FALHAS_ATE_PERGUNTAR)
        return DepoisDaFalha::Reabrir;
    historico.clear();
    return DepoisDaFalha::Perguntar;
}

RespostaFalhas perguntar_depois_de_falhas(QWidget* janela,
                                          const std::optional<QString>& versao_anterior) {
    CaixaDoPrograma caixa(
        janela, QMessageBox::Warning,
        QStringLiteral("A página do sistema parou de funcionar várias vezes seguidas."));
    QPushButton* tentar =
        caixa->addButton(QStringLiteral("Tentar de novo"), QMessageBox::AcceptRole);
    QPushButton* fechar = caixa->addButton(
        QStringLiteral("Fechar o ") + QString::fromUtf8(APP_NOME), QMessageBox::RejectRole);
    QPushButton* voltar =
        versao_anterior
            ? caixa->addButton(
                  QStringLiteral("Voltar para a versão anterior (%1)").arg(*versao_anterior),
                  QMessageBox::DestructiveRole)
            : nullptr;
    caixa->setDefaultButton(tentar);
    // Esc and the box's own close button count as this choice.
    caixa->setEscapeButton(fechar);
    // Over a page that may not answer: the window's close button must still close the program.
    if (!executar_dialogo_da_pagina(caixa.get(), janela, Chamador::Programa) || !caixa)
        return RespostaFalhas::Fechar;
    if (caixa->clickedButton() == tentar) return RespostaFalhas::TentarDeNovo;
    // `voltar` is tested first: without a previous version it is null, and so is clickedButton()
    // when no button was pressed, which would otherwise match.
    if (voltar && caixa->clickedButton() == voltar) return RespostaFalhas::Voltar;
    return RespostaFalhas::Fechar;
}

}  // namespace torvelina
