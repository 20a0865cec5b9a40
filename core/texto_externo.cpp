/*
 * Sorts code points by Unicode category and spells the invisible ones out, so a tab becomes
 * "[U+0009]".
 */
#include "core/texto_externo.h"

#include <QList>

namespace torvelina {

bool caractere_invisivel(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            // Non-characters such as U+FFFE are categorised as unassigned, so the cases above miss
            // them.
            return QChar::isNonCharacter(c);
    }
}

QString texto_externo_visivel(const QString& texto, bool manter_quebras) {
    QString visivel;
    visivel.reserve(texto.size());
    // Goes by code point, so a surrogate pair is judged as one character.
    for (const char32_t c : texto.toUcs4()) {
        if (!caractere_invisivel(c) || (manter_quebras && c == U'\n'))
            visivel += QString::fromUcs4(&c, 1);
        else
            visivel += QStringLiteral("[U+%1]").arg(uint(c), 4, 16, QChar('0')).toUpper();
    }
    return visivel;
}

}  // namespace torvelina
