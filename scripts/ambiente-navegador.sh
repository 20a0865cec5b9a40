# Sourced by the scripts that run the web engine: the environment it needs here.

# The web engine's sandbox refuses to run as root.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
# The web engine reads file names through the locale: without a UTF-8 one (a bare "C", as in
# some CI shells) accented names such as "relatório.txt" cannot be written.
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
    *UTF-8* | *utf8* | *UTF8* | *utf-8*) ;;
    *) export LC_ALL=C.UTF-8 ;;
esac
