#pragma once

// The atomic file replacement on Windows in plain Win32, free of Qt.
#include <string>

namespace torvelina::windows {

// Forces `de` to the disk, then moves it over `para` in one step, replacing any file there. When
// another process holds either file open (an antivirus scanner reading a new file, say), it tries
// again for about three seconds before it gives up. Raises std::runtime_error with a UTF-8
// description naming the file; on failure `para` is as it was and `de` is still there. Any thread
// may call it.
void substituir_arquivo(const std::wstring& de, const std::wstring& para);

}  // namespace torvelina::windows
