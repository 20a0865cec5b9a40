#pragma once

#include <QtGlobal>

// Memory of the process `raiz` and all its descendants (a web engine's helper processes, say), in
// bytes, as the sum of their proportional set sizes, so shared libraries count once; 0 when `raiz`
// is not a process id (one that has just ended, say). Processes that end while it reads count as
// nothing. Linux only (/proc); any thread may call it.
qint64 memoria_da_arvore(qint64 raiz);

// Memory of the process `pid` alone, as its proportional set size, in bytes; 0 when it is not a
// process id. Linux only; any thread.
qint64 memoria_do_processo(qint64 pid);

// Processor time (user and system) used so far by the process `raiz` and all its descendants, in
// seconds; what processes that ended used is not counted. Linux only; any thread.
double cpu_da_arvore(qint64 raiz);
