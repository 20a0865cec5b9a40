#pragma once

#include <QString>
#include <QStringList>

namespace torvelina {

// The version markers a page's text holds, to tell the publisher why the one for a version is
// missing.
struct Marcadores {
    // A near form of the marker for the version asked about, as the page writes it (another
    // letter case, no accent, the accent or the space as an HTML entity, a "v" before the
    // number), which the clients do not take for it; "" when there is none.
    QString quase;
    // The versions of the exact markers ("Versão X") the page holds, in order.
    QStringList versoes;
};

// Looks in `texto` (a page's, read as the updater reads it) for markers near marcador_versao
// (`versao`) and for every exact marker. Never fails; any thread.
Marcadores procurar_marcadores(const QString& texto, const QString& versao);

// The first character of `versao` that Windows refuses in a file name, or a null QChar: a
// Windows client saves the installer as "Torvelina_Instalador_<versão>.exe". Pure.
QChar fora_do_nome_do_instalador(const QString& versao);

// A version just above `versao` by the clients' comparison: its last number plus one
// ("1.4.9" gives "1.4.10"; text without digits gives "1").
QString versao_seguinte(const QString& versao);

}  // namespace torvelina
