#pragma once

#include <QMetaObject>
#include <functional>

namespace torvelina {

// The end of the user's session handled like closing the window. Windows ends a program soon
// after its windows have answered the end of the session (shutdown, logoff, or an installer
// closing the program through the Restart Manager), and macOS after the termination request:
// a teardown left for when the event loop returns may never run, and the engine writes what
// the page stored only in that teardown. Qt surfaces both as commitDataRequest.
class FimDeSessao {
  public:
    // While this lives, the end of the session cancels the open dialogs and runs `desmontar` on
    // the GUI thread before the program answers the system, then quits the event loop; when the
    // engine itself waits for one of those dialogs (a dialog of the page's), the teardown runs
    // instead as soon as the engine's call has returned, right after the answer. `desmontar`
    // must be safe to run twice (it runs again when the loop returns). Create and destroy on the
    // GUI thread, after the QApplication exists.
    explicit FimDeSessao(std::function<void()> desmontar);
    ~FimDeSessao();
    FimDeSessao(const FimDeSessao&) = delete;
    FimDeSessao& operator=(const FimDeSessao&) = delete;

  private:
    QMetaObject::Connection ligacao_;
};

}  // namespace torvelina
