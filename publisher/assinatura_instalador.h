#pragma once

#include <QString>

namespace torvelina {

// Accepts `arquivo` only when it is a Windows executable whose Authenticode signature is valid and
// names `editor` as its signer: what the program's updater demands of a downloaded installer. On
// Windows the check is the updater's own (WinVerifyTrust, trusting the system's roots;
// `autoridades` is not used); elsewhere it is osslsigncode's (Debian package osslsigncode),
// trusting the system's roots and those in the PEM file `autoridades` (none when ""). Raises
// std::runtime_error, in Portuguese, naming what is wrong. Any thread.
void conferir_instalador(const QString& arquivo, const QString& editor, const QString& autoridades);

// Whether the file `arquivo` is a Windows executable: the DOS header ("MZ") whose pointer leads to
// the PE signature. Raises std::runtime_error when it cannot be read.
bool executavel_windows(const QString& arquivo);

}  // namespace torvelina
