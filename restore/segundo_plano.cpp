/*
 * Shows a window-modal busy window and a wait cursor around the call to `em_outro_fio`; both
 * belong to this scope, so they go away when the work returns and when it throws.
 */
#include "restore/segundo_plano.h"

#include <QApplication>
#include <QProgressDialog>
#include <QScopeGuard>

#include "core/em_outro_fio.h"

namespace torvelina {

void esperar_em_segundo_plano(QWidget* pai, const QString& texto,
                              const std::function<void()>& trabalho) {
    // Minimum and maximum both 0 make the bar a busy indicator with no percentage.
    QProgressDialog espera(texto, QString(), 0, 0, pai);
    espera.setObjectName(QStringLiteral("esperando"));
    espera.setWindowTitle(QStringLiteral("Restaurar dados do Torvelina"));
    espera.setWindowModality(Qt::WindowModal);
    espera.setCancelButton(nullptr);
    espera.setMinimumDuration(0);
    espera.setWindowFlag(Qt::WindowCloseButtonHint, false);
    espera.show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    em_outro_fio(trabalho);
}

}  // namespace torvelina
