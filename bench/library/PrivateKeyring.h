#pragma once

#include <QProcess>
#include <QString>

#include <memory>
#include <optional>

class QTemporaryDir;

namespace lirn::bench {

/// A throwaway session bus with a throwaway, unlocked keyring for one run of this program, so
/// that it runs as it is, from any folder, and never touches the user's secrets.
///
/// The program runs itself again inside a private bus with its homes in a temporary folder
/// (enterOrRun answers that run's exit status); the run inside starts the keyring (start) and
/// stops it when the object goes.
class PrivateKeyring {
public:
    PrivateKeyring();
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring &) = delete;
    PrivateKeyring &operator=(const PrivateKeyring &) = delete;

    /// Outside the private bus: runs this program again inside one and answers its exit status
    /// (1 when the bus could not be started). Inside: none, and the caller goes on.
    static std::optional<int> runInsideIfOutside();
    /// Whether this is the run inside the private bus.
    static bool isInside();

    /// Starts the keyring and waits until it answers on the bus; false (and why, on stderr)
    /// when it does not within a few seconds.
    bool start();

private:
    QProcess m_daemon;
};

} // namespace lirn::bench
