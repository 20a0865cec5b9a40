#pragma once

#include <stdexcept>

namespace torvelina {

// Why a copy file (a whole copy, encrypted, kept in a place outside the computer) cannot be read,
// each its own type so that a caller tells them apart by type; every description is Portuguese.
// Errors of the system (a file that cannot be opened, a full disk) are plain std::runtime_error.
struct ErroArquivoCopia : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The recovery code as typed is no code the program makes: a digit wrong, two swapped, one
// missing or too many, a character that is no digit. "código digitado errado: ..."
struct CodigoDigitadoErrado : ErroArquivoCopia {
    using ErroArquivoCopia::ErroArquivoCopia;
};

// The code is well typed but is not the one this copy file was written for. "esse código não
// abre esta cópia..."
struct CodigoNaoAbreCopia : ErroArquivoCopia {
    using ErroArquivoCopia::ErroArquivoCopia;
};

// The file is not a copy file at all (another file chosen by mistake).
struct NaoEArquivoCopia : ErroArquivoCopia {
    using ErroArquivoCopia::ErroArquivoCopia;
};

// The file ends before its end: its writing was cut off, or it was cut in a transfer.
struct ArquivoCopiaIncompleto : ErroArquivoCopia {
    using ErroArquivoCopia::ErroArquivoCopia;
};

// A byte of the file is not what was written (damage on the medium, or an alteration), or what it
// holds is no copy this program writes (a path out of its folder, a link, a name twice).
struct ArquivoCopiaDanificado : ErroArquivoCopia {
    using ErroArquivoCopia::ErroArquivoCopia;
};

// The file was written by a newer version of the program, in a format this one does not know.
struct ArquivoCopiaMaisNovo : ErroArquivoCopia {
    using ErroArquivoCopia::ErroArquivoCopia;
};

// A copy file just written does not read back from the disk as it was written (a failing
// medium): it was never renamed into place. An error of the place, not of a file being read.
struct CopiaGravadaNaoConfere : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace torvelina
