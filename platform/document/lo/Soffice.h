#pragma once
// The soffice process of this Lumaro process, without UNO: its private profile, its pipe, starting it and
// ending it. Lives on the UNO worker thread: the process is forked there, and dies with that thread
// (PR_SET_PDEATHSIG), which lives as long as the provider.

#include <QString>

#include <sys/types.h>

namespace office::lo {

// The folder of soffice.bin: $LUMARO_OFFICE_PROGRAM when set, else the one the module was built against.
QString programFolder();
// Whether soffice can show windows: a display (DISPLAY or WAYLAND_DISPLAY) and Qt not told to draw offscreen.
bool hasDisplay();

// LibreOffice's lock file for `file` (".~lock.<name>#" beside it).
QString lockFileOf(const QString& file);
// Removes the lock file beside `file` when a soffice of a Lumaro process that no longer runs wrote it (this
// host, a profile folder of ours whose process is gone): nobody edits the file any more, and LibreOffice,
// seeing another profile's lock, would not open it. Any other lock stays. True when one was removed.
bool removeStaleLock(const QString& file);

class Soffice {
public:
    Soffice() = default;
    Soffice(const Soffice&) = delete;
    Soffice& operator=(const Soffice&) = delete;
    ~Soffice();

    // Removes what dead Lumaro processes left (profiles, pipe sockets), makes the private profile and starts
    // soffice.bin in a process group of its own; throws office::Error(NotInstalled) when it cannot.
    void launch();
    // Whether it ended asking to be started again (as after making its profile), and doing so.
    bool wantsRestart() const;
    void spawn();
    // Once launched: the UNO address of its component context.
    QString connectUrl() const;
    // Throws office::Error when the pipe's socket is missing, not ours, or reachable by other users.
    void checkSocket() const;
    // Whether soffice was launched and has not ended; reaps it when it has.
    bool alive();
    // Waits up to `ms` for it to end; true when it has.
    bool waitForExit(int ms);
    // Kills its whole process group and waits for it.
    void kill();
    // Once ended: removes its profile folder and its socket.
    void removeFiles();
    // Why it ended (for messages), and what it printed last.
    QString exitDescription() const;
    bool headless() const { return headless_; }
    pid_t pid() const { return pid_; }
    QString folder() const { return folder_; }
    QString socketPath() const { return socket_; }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
    bool headless_ = true;
    QString folder_;  // the 0700 folder of this soffice: profile/, soffice.log
    QString pipe_;
    QString socket_;
};

// What a socket path and a profile folder of a Lumaro process look like (for tests).
QString profileBaseFolder();
QString pipeSocketFolder();

}  // namespace office::lo
