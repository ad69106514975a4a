#pragma once
// Which fax program the program uses, from the per-user settings (group "Settings" of "Lumaro"):
//   FaxHost, FaxPort (4559), FaxUser (the login name)   a HylaFAX server; used when FaxHost is set
//   FaxPassword   the secret store's reference to the server's password (never the password itself)
//   FaxFolder, FaxFolderResults (0; 1: wait for fax-<n>.done / .failed)   else a fax folder
//   FaxResultTimeout (minutes, 60)   how long a run waits for outcomes that do not come
// The fax line's window (FaxLineSettings.h) edits them; they may also be written by hand.

#include "platform/fax/FaxProgram.h"

#include <functional>
#include <memory>

namespace fax {

// The fax line as the settings hold it.
struct LineSettings {
    QString host;                   // a HylaFAX server; when empty the folder is the line
    quint16 port = 4559;
    QString user;                   // empty: the login name
    QString passwordReference;      // from storePassword(); empty: no password
    QString folder;
    bool waitForResults = false;
    int resultTimeoutMinutes = 60;  // at least 1
};

LineSettings storedLine();
// Stores every key at once; false (why naming the settings file and saying why) when it cannot be written:
// it then stays as it was.
bool storeLine(const LineSettings& line, QString* why = nullptr);

// The name a server is logged in to when no user is set: the login name of the account this process runs
// as (the account database's; USER only where the database has none).
QString loginName();

// The server's password goes to the secret store (the desktop's secret service, else encrypted under the
// user's key file); the settings keep only the reference. storePassword throws secrets::Error ("" stores
// nothing); readPassword throws Error (Connection) when the secret cannot be read; removePassword drops a
// secret service entry (a failure only leaves it behind).
QString storePassword(const QString& password);
QString readPassword(const QString& reference);
void removePassword(const QString& reference);

// The configured fax program, not yet opened; none when neither a server nor a folder is set (notSetUp
// then says what to set).
std::unique_ptr<FaxProgram> configuredProgram(QString* notSetUp);
// Whether a server or a folder is set (or the tests' factory gives a program).
bool isSetUp();
// Minutes without any outcome after which a run stops waiting (at least 1).
int resultTimeoutMinutes();

// Tests: while set, configuredProgram() hands out the factory's programs (an empty factory restores the
// settings). A factory returning none stands for "nothing set up".
void setProgramFactory(std::function<std::unique_ptr<FaxProgram>()> factory);

}  // namespace fax
