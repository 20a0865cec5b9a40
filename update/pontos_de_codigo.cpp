/*
 * Shortens text by converting it to UTF-32, where one element is one code point.
 */
#include "update/pontos_de_codigo.h"

#include <QList>
#include <string>

namespace torvelina {

QString primeiros_pontos_de_codigo(const QString& texto, qsizetype limite) {
    const QList<uint> pontos = texto.toUcs4();
    if (pontos.size() <= limite) return texto;
    // With `limite` 2, "a", a surrogate pair and "b" keep three UTF-16 units.
    return QString::fromStdU32String(std::u32string(pontos.cbegin(), pontos.cbegin() + limite));
}

}  // namespace torvelina
