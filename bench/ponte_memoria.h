#pragma once

#include <QtGlobal>

// Memory of this process and all its descendants (the web engine's helper processes), as the
// sum of their proportional set sizes, so shared libraries count once. Linux only (/proc).
qint64 memoria_da_arvore();
