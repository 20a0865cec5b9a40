#pragma once

class QDialog;

namespace torvelina {

// Makes `dialogo` fit the screen it opens on, whatever text it carries: a message box's or an
// input dialog's text too large for it (many lines, a line with no place to break) is shown
// scrolling inside the dialog, wrapped anywhere, so that the dialog is at most the screen's free
// area and its buttons and choices stay in sight; any dialog is kept to that area. Call before
// it is shown. Never fails. GUI thread.
void caber_na_tela(QDialog& dialogo);

}  // namespace torvelina
