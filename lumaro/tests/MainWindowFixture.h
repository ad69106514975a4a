/*
 * Test base that builds a main window over a temporary program folder. SetUp isolates settings and
 * points LUMARO_HOME into that folder before the window is built, loaded with loadCommandLine's
 * text and shown. TearDown drops the global window pointer and both connections before destroying
 * the window. Message boxes, dialogs and shell calls go to the scripted members, which tests set
 * up and read.
 */
#pragma once

#include "addressbook/testing/BookFixture.h"
#include "lumaro/Captions.h"
#include "lumaro/ProgramState.h"
#include "lumaro/frmMain.h"
#include "platform/db/Connection.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Shell.h"

#include <QDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// A main window loaded on a fresh program folder, with every box and dialog scripted.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true);
        QSettings(QStringLiteral("Lumaro"), QStringLiteral("Lumaro")).remove(QStringLiteral("Settings"));
        qputenv("LUMARO_HOME", home.filePath(QStringLiteral("lumaro")).toLocal8Bit());
        captions::installStringTable();
        window = std::make_unique<frmMain>();
        program::MainWindow = window.get();
        window->Load(loadCommandLine());
        window->show();
    }
    void TearDown() override {
        program::MainWindow = nullptr;
        program::AddrConn.reset();
        program::BaseConn.reset();
        window.reset();
        qunsetenv("LUMARO_HOME");
    }
    virtual QString loadCommandLine() { return {}; }

    // A book in the test's folder, with the sample fields.
    QString makeBook(const QString& name) {
        testing_books::makeBook(home, name);
        return home.filePath(name);
    }
    bool bookOpen() const { return program::AddrConn != nullptr; }

    // Declared first, so it is destroyed last, after every member that used its folder.
    QTemporaryDir home;
    forms::ScriptedMessages messages;
    forms::ScriptedDialogs dialogs;
    forms::ScriptedShell shell;
    std::unique_ptr<frmMain> window;
};
