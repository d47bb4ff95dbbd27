#include "platform/Terminal.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

termios g_saved = {};
volatile std::sig_atomic_t g_echoOff = 0;

// Only calls that are safe in a handler: the terminal gets its echo back, then the signal
// ends the process as if it had not been caught.
void onSignal(int signal)
{
    if (g_echoOff)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

void writeAll(int fd, const char *text)
{
    for (size_t left = std::strlen(text); left > 0;) {
        const ssize_t n = ::write(fd, text, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        left -= size_t(n);
    }
}

// Echo off for its life, where standard input is a terminal.
class QuietTerminal
{
public:
    explicit QuietTerminal(const char *prompt)
    {
        if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &g_saved) != 0)
            return;
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < int(std::size(kSignals)); ++i)
            ::sigaction(kSignals[i], &action, &m_previous[i]);
        termios quiet = g_saved;
        quiet.c_lflag &= tcflag_t(~(ECHO | ECHOE | ECHOK | ECHONL));
        g_echoOff = 1;
        if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0)
            g_echoOff = 0;
        m_active = true;
        // Only now: what is typed after the prompt is never shown.
        writeAll(STDERR_FILENO, prompt);
    }
    ~QuietTerminal()
    {
        if (!m_active)
            return;
        if (g_echoOff) {
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
            g_echoOff = 0;
        }
        // The line end the user typed was not shown.
        writeAll(STDERR_FILENO, "\n");
        for (int i = 0; i < int(std::size(kSignals)); ++i)
            ::sigaction(kSignals[i], &m_previous[i], nullptr);
    }
    QuietTerminal(const QuietTerminal &) = delete;
    QuietTerminal &operator=(const QuietTerminal &) = delete;

private:
    bool m_active = false;
    struct sigaction m_previous[std::size(kSignals)] = {};
};

} // namespace

SecretLine readSecretLine(const char *prompt, qsizetype maxBytes)
{
    const QuietTerminal terminal(prompt);
    SecretLine line;
    // A byte at a time: nothing after the line is taken from the input. One byte over the
    // bound may be the CR of a CR LF.
    for (;;) {
        char byte = 0;
        const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || byte == '\n')
            break;
        if (line.text.size() > maxBytes) {
            line.tooLong = true;
            break;
        }
        line.text.append(byte);
    }
    while (!line.tooLong && line.text.endsWith('\r'))
        line.text.chop(1);
    if (line.text.size() > maxBytes)
        line.tooLong = true;
    if (line.tooLong) {
        line.text.fill('\0'); // a secret all the same
        line.text.clear();
    }
    return line;
}

bool errorOutputIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}
